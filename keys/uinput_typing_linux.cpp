/*
 * Turns characters into key presses and releases on a sink, using the strokes that the layout
 * lookup finds for them. Type walks the text and Stroke writes one stroke through KeyFrame; a
 * failed write comes back up as false and ends in SinkFailed.
 */
#include "keys/uinput_typing_linux.h"

#include <linux/input.h>

namespace {

bool KeyFrame(TKeyEventSink& sink, xkb_keycode_t key, bool down)
{
    // Keycode 38, for example, becomes evdev code 30.
    const auto code = static_cast<uint16_t>(key - kEvdevKeycodeOffset);
    return sink.Write(EV_KEY, code, down ? 1 : 0) && sink.Write(EV_SYN, SYN_REPORT, 0);
}

} // namespace

bool TUinputTyping::Stroke(TKeyEventSink& sink, const TKeyStroke& stroke) const
{
    for (const xkb_keycode_t m : stroke.Modifiers)
        if (!KeyFrame(sink, m, true)) return false;
    bool ok = KeyFrame(sink, stroke.Key, true) && KeyFrame(sink, stroke.Key, false);
    // The modifier keys go up in any case, the last held first.
    for (auto m = stroke.Modifiers.rbegin(); m != stroke.Modifiers.rend(); ++m)
        ok = KeyFrame(sink, *m, false) && ok;
    return ok;
}

TUinputTyped TUinputTyping::Type(TKeyEventSink& sink, std::u32string_view text, bool capsLockOn,
                                 std::size_t from, const std::function<void()>& between) const
{
    TUinputTyped result;
    result.Done = from;
    const TKeyStroke* capsLock = capsLockOn ? lookup_.ForKeysym(XKB_KEY_Caps_Lock) : nullptr;
    // Checked before Caps Lock is pressed, so that having nothing left to type leaves the lock
    // alone.
    if (from >= text.size()) return result;
    if (capsLock && !Stroke(sink, *capsLock)) {
        result.SinkFailed = true;
        return result;
    }
    for (std::size_t i = from; i < text.size(); ++i) {
        const std::vector<TKeyStroke>* strokes = lookup_.ForCharacter(text[i]);
        if (!strokes) {
            result.Missing += text[i];
            result.Done = i + 1;
            continue;
        }
        // No delay before index from, nor for characters that are skipped.
        if (i > from && between) between();
        for (const TKeyStroke& stroke : *strokes) {
            if (!Stroke(sink, stroke)) {
                // Done stays at i even when a dead key already went through, so a resumed call
                // types the whole character again.
                result.SinkFailed = true;
                return result;
            }
        }
        result.Done = i + 1;
    }
    if (capsLock && !Stroke(sink, *capsLock)) result.SinkFailed = true;
    return result;
}

bool TUinputTyping::TypeKeysym(TKeyEventSink& sink, xkb_keysym_t sym) const
{
    const TKeyStroke* stroke = lookup_.ForKeysym(sym);
    return stroke && Stroke(sink, *stroke);
}
