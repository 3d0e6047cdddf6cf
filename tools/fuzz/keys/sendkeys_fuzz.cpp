// Arbitrary texts for SendKeys and for literal typing, against the recording
// fake: nothing may crash, the only exception allowed is the conversion
// error of a repeat count, and after every call no key is left down and no
// dead key waits in the receiving window.
// Literal typing also never types a control character other than tab, CR
// and LF, counts those it leaves out, and never pauses with a key held.
//
// Input: the first byte chooses the call (bit 0: literal typing, bit 1:
// Wait, bit 2: the receiving window on the German layout, bit 3: a key
// delay, bit 4: the text is UTF-16 units of two bytes each, little end
// first, rather than one unit per byte); the rest is the text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "components/core/sysutils.h"
#include "tools/testsupport/keys/fake_keyboard.h"
#include "keys/sendkeys.h"

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool IsUntypedControl(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||
           c == 0xFEFF;
}

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Control characters (C0, DEL, C1), the byte-order mark and surrogates
// without their partner.
size_t Untypable(std::u16string_view text)
{
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]))
            ++i;
        else
            n += IsUntypedControl(text[i]) || IsHigh(text[i]) || IsLow(text[i]);
    }
    return n;
}

void CheckLiteralEvents(const TFakeKeyboard& kb, std::u16string_view text, size_t skipped)
{
    if (skipped != Untypable(text)) Fail("wrong count of characters not typed");
    bool down[256] = {};
    const std::vector<TKeyRecord>& events = kb.Events();
    for (size_t i = 0; i < events.size(); ++i) {
        const TKeyRecord& e = events[i];
        if (e.Kind == TKeyRecord::Unicode && IsUntypedControl(e.Char)) Fail("a control character was typed");
        // A surrogate pair goes as the high unit down and up, then the low.
        if (e.Kind == TKeyRecord::Unicode && IsHigh(e.Char) && !(e.Flags & kKeyEventKeyUp)) {
            if (i + 3 >= events.size() || events[i + 1].Char != e.Char ||
                events[i + 2].Kind != TKeyRecord::Unicode || !IsLow(events[i + 2].Char) ||
                events[i + 3].Char != events[i + 2].Char)
                Fail("a surrogate pair was not typed whole");
        }
        if (e.Kind == TKeyRecord::Unicode && IsLow(e.Char) && !(e.Flags & kKeyEventKeyUp) &&
            (i < 2 || !IsHigh(events[i - 2].Char)))
            Fail("a low surrogate was typed alone");
        if (e.Kind == TKeyRecord::Key) down[e.Vk] = !(e.Flags & kKeyEventKeyUp);
        if (e.Kind == TKeyRecord::Pause && (down[0x10] || down[0x11] || down[0x12]))
            Fail("a pause with a modifier held");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool literal = data[0] & 1;
    const bool wait = data[0] & 2;
    const bool german = data[0] & 4;
    const uint32_t delayMs = (data[0] & 8) ? 1 : 0;
    const bool wide = data[0] & 16;
    std::u16string text;
    if (wide) {
        for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    } else {
        for (size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
    }

    TFakeKeyboard kb;
    void* const editor = reinterpret_cast<void*>(0x100);
    kb.SetThreadLayout(2, german ? kFakeGermanLayout : kFakeUsLayout);
    kb.SetWindowThread(editor, 2);
    kb.SetForeground(editor);
    // Repeat counts up to 65535 per item: keep only the state. Literal
    // typing makes a few events per byte and is recorded.
    kb.SetRecording(literal);
    try {
        if (literal)
            CheckLiteralEvents(kb, text, TypeLiteralText(kb, text, wait, delayMs));
        else
            SendKeys(kb, text, wait, delayMs);
    } catch (const EConvertError& e) {
        const std::string_view message = e.Message;
        if (message.find("is not a valid integer value") == std::string_view::npos &&
            message.find("is not a count from 0 to 65535") == std::string_view::npos)
            std::abort();
    }
    const std::vector<uint8_t> down = kb.KeysDown();
    if (!down.empty()) {
        std::fprintf(stderr, "key %02X left down\n", down.front());
        std::abort();
    }
    if (wait && !kb.Queue().empty()) Fail("keyboard messages left in the queue with Wait on");
    // The receiving window has seen every key (Wait): none left an accent
    // waiting for the next character.
    if (wait && kb.DeadKeyPending()) Fail("a dead key's accent left waiting");
    return 0;
}
