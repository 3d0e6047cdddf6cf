/*
 * Turns characters and keys into input events for the target window. Events go out at once or,
 * between BeginBatch and EndBatch, gather in batch_ and leave in segments cut at pauses and Num
 * Lock changes. Around each segment the modifiers and locks the user has on are taken away and
 * then given back. StrokeBegins and StrokeEnds frame what counts as one typed character, which
 * places the pauses and lets a stopped batch report how far it came and what text remains.
 */
#include "keys/key_injector.h"

#include <algorithm>

namespace {

constexpr uint32_t kMapVkToScanCode = 0;
constexpr uint32_t kMapVkToChar = 2;
constexpr uint32_t kDeadKeyBit = 0x80000000u;
constexpr uint32_t kToUnicodeKeepState = 0x4;

// These keys share their scan codes with other keys or lie in the extended set; without the flag a
// right Ctrl would pass for the left one.
bool IsExtendedModifier(uint8_t vk)
{
    return vk == kVkRControl || vk == kVkRMenu || vk == kVkLWin || vk == kVkRWin;
}

std::string StoppedMessage(size_t typed, size_t total, const char* why)
{
    return "Typing stopped after " + std::to_string(typed) + " of " + std::to_string(total) +
           " characters: " + why;
}

bool IsModifier(uint8_t vk)
{
    return vk == kVkShift || vk == kVkControl || vk == kVkMenu;
}

} // namespace

// The message carries the counts and the reason; the text still to be typed is handed over in
// NotTyped alone.
ETypingStopped::ETypingStopped(size_t typed, size_t total, std::u16string notTyped, const char* why)
    : Exception(StoppedMessage(typed, total, why)), Typed(typed), Total(total), Why(why),
      NotTyped(std::move(notTyped))
{
}

// The target's layout and input method state are read once, here; the key lookups below work with
// that layout.
TKeyInjector::TKeyInjector(const TTypingPlatform& platform, bool wait, uint32_t keyDelayMs)
    : keyboard_(platform.Keyboard), pump_(platform.Pump), boxes_(platform.Boxes), wait_(wait),
      keyDelayMs_(keyDelayMs), layout_(TargetKeyboardLayout(platform.Keyboard)),
      inputMethodComposes_(platform.Keyboard.InputMethodComposes())
{
}

// The low byte is the virtual key, the high byte the shift state (1 Shift, 2 Ctrl, 4 Alt): 0x0141
// is Shift with the A key.
ShiftedKey TKeyInjector::KeyForChar(char16_t ch)
{
    return static_cast<ShiftedKey>(keyboard_.VkKeyScanExW(ch, layout_));
}

// Tells whether a character that has a key is still better sent as a character. False also comes
// back for a character without a key, so it does not promise that a key press will do.
bool TKeyInjector::GoesByUnicode(ShiftedKey key)
{
    if (key == kNoKey) return false;
    if (inputMethodComposes_) return true;
    const uint8_t shiftState = static_cast<uint8_t>(key >> 8);
    if ((shiftState & 0x06) == 0x06) return true; // AltGr
    return IsDeadKey(key);
}

// Asks the layout twice: first for the key's unshifted character, whose top bit marks an accent,
// then, for a shifted key, by a trial translation.
bool TKeyInjector::IsDeadKey(ShiftedKey key)
{
    if (key == kNoKey) return false;
    const uint8_t shiftState = static_cast<uint8_t>(key >> 8);
    const uint8_t vk = static_cast<uint8_t>(key & 0xFF);
    if (keyboard_.MapVirtualKeyExA(vk, kMapVkToChar, layout_) & kDeadKeyBit) return true;
    if (!(shiftState & 0x01)) return false;
    // A key whose own character is not an accent may make one with Shift
    // ('^' on Shift+6 of US-International): only the layout knows.
    uint8_t state[256] = {};
    // The high bit marks a key as held in the table that ToUnicodeEx reads.
    state[kVkShift] = 0x80;
    if (shiftState & 0x02) state[kVkControl] = 0x80;
    if (shiftState & 0x04) state[kVkMenu] = 0x80;
    const uint32_t scan = keyboard_.MapVirtualKeyExA(vk, kMapVkToScanCode, layout_);
    char16_t chars[8];
    // A negative result is ToUnicodeEx's sign for a dead key.
    if (keyboard_.ToUnicodeEx(vk, scan, state, chars, 8, kToUnicodeKeepState, layout_) >= 0) return false;
    // Where the layout keeps the accent all the same, the same key again
    // takes it back out.
    keyboard_.ToUnicodeEx(vk, scan, state, chars, 8, kToUnicodeKeepState, layout_);
    return true;
}

// Runs only with Wait on. The loop also picks up the character messages that TranslateMessage adds
// while it runs, and ends when no key message is left.
void TKeyInjector::HandleKeyboardMessages()
{
    if (!wait_) return;
    TKeyMessage msg;
    while (pump_.PeekMessageA(msg, kKeyMessageFirst, kKeyMessageLast, true)) {
        pump_.TranslateMessage(msg);
        pump_.DispatchMessageA(msg);
    }
}

// Outside a batch the event goes out as it is, without the handling of the user's held keys that
// SendSegment adds.
void TKeyInjector::Send(const TKeyInput& input)
{
    if (batching_) {
        batch_.push_back(input);
        return;
    }
    // A character needs all 16 bits of Scan; keybd_event takes 8 and would cut 0x20AC to 0xAC.
    if (input.Flags & kKeyEventUnicode)
        keyboard_.SendInput({input});
    else
        keyboard_.keybd_event(input.Vk, static_cast<uint8_t>(input.Scan), input.Flags, 0);
    HandleKeyboardMessages();
}

// From here on events, pauses and Num Lock changes are only noted; nothing reaches the keyboard
// until EndBatch.
void TKeyInjector::BeginBatch()
{
    batching_ = true;
}

TKeyInput TKeyInjector::ModifierInput(uint8_t vk, bool up) const
{
    const uint16_t scan =
        static_cast<uint16_t>(keyboard_.MapVirtualKeyExA(vk, kMapVkToScanCode, layout_) & 0xFF);
    return {vk, scan, (IsExtendedModifier(vk) ? kKeyEventExtendedKey : 0) | (up ? kKeyEventKeyUp : 0)};
}

// Lists what the user holds or has locked that would alter the typed text, each with the events
// that take it away and those that bring it back.
std::vector<TKeyInjector::TUserStateChange> TKeyInjector::UserStateNow()
{
    std::vector<TUserStateChange> changes;
    for (const uint8_t vk :
         {kVkLShift, kVkRShift, kVkLControl, kVkRControl, kVkLMenu, kVkRMenu, kVkLWin, kVkRWin}) {
        if (!(keyboard_.GetAsyncKeyState(vk) & 0x8000)) continue;
        TUserStateChange change;
        // Alt or a Windows key released with no other key in between opens a menu; the tap of the
        // mask key prevents that.
        if (vk == kVkLMenu || vk == kVkRMenu || vk == kVkLWin || vk == kVkRWin) {
            change.Undo.push_back({kVkMaskKey, 0, 0});
            change.Undo.push_back({kVkMaskKey, 0, kKeyEventKeyUp});
        }
        change.Undo.push_back(ModifierInput(vk, true));
        change.Redo.push_back(ModifierInput(vk, false));
        changes.push_back(std::move(change));
    }
    // Locks change on a press, so they are undone and redone by a full press and release.
    const auto tap = [this](uint8_t vk) {
        const TKeyInput down = ModifierInput(vk, false);
        return std::vector<TKeyInput>{down, {down.Vk, down.Scan, down.Flags | kKeyEventKeyUp}};
    };
    // On some layouts Shift, not Caps Lock, ends Caps Lock. Turning it on again takes the Caps
    // Lock key in both cases.
    if (keyboard_.GetKeyState(kVkCapital) & 1)
        changes.push_back({tap(keyboard_.CapsLockOffByShift() ? kVkLShift : kVkCapital), tap(kVkCapital)});
    // The low ten bits of a layout's language are its primary language: 0x0411 gives 0x11.
    constexpr uint16_t kJapanese = 0x11;
    if ((layout_ & 0x3FF) == kJapanese && (keyboard_.GetKeyState(kVkKana) & 1))
        changes.push_back({tap(kVkKana), tap(kVkKana)});
    return changes;
}

// Sends batch_ from first up to, not including, last. On failure typedUpTo tells which of those
// events went in, as a position in batch_, and the keyboard has been put in order as far as the
// repair events allow.
bool TKeyInjector::SendSegment(size_t first, size_t last, size_t& typedUpTo)
{
    typedUpTo = first;
    if (first == last) return true;
    // Read afresh for each segment, since the user may have pressed or let go of keys during a
    // pause.
    const std::vector<TUserStateChange> changes = UserStateNow();
    std::vector<TKeyInput> inputs;
    std::vector<size_t> undoAt, redoAt;
    for (const TUserStateChange& c : changes) {
        undoAt.push_back(inputs.size());
        inputs.insert(inputs.end(), c.Undo.begin(), c.Undo.end());
    }
    const size_t own = inputs.size();
    inputs.insert(inputs.end(), batch_.begin() + static_cast<ptrdiff_t>(first),
                  batch_.begin() + static_cast<ptrdiff_t>(last));
    redoAt.resize(changes.size());
    // Given back in reverse order, so what was taken away last returns first. The start positions
    // are kept for the repair below.
    for (size_t i = changes.size(); i-- > 0;) {
        redoAt[i] = inputs.size();
        inputs.insert(inputs.end(), changes[i].Redo.begin(), changes[i].Redo.end());
    }
    // One call for everything, so that the user's own input does not fall between the events.
    const size_t inserted = keyboard_.SendInput(inputs);
    if (inserted >= inputs.size()) {
        typedUpTo = last;
        HandleKeyboardMessages();
        return true;
    }
    // The events before own are not part of the text: with own 3 and 7 inserted, 4 events of the
    // batch went in; with 2 inserted, none. The upper bound covers a stop among the closing
    // events.
    typedUpTo = first + std::min(last - first, inserted > own ? inserted - own : 0);

    // Only the first part went in: the keys it pressed and the rest would
    // have released must not stay down, and what it took of the user's is
    // given back.
    std::vector<TKeyInput> repair;
    // Replays the inserted events to learn which keys they left down.
    bool down[256] = {};
    for (size_t i = own; i < std::min(inserted, own + (last - first)); ++i)
        if (!(inputs[i].Flags & kKeyEventUnicode)) down[inputs[i].Vk] = !(inputs[i].Flags & kKeyEventKeyUp);
    // The missing releases are taken from the unsent rest in their own order, one per key. If
    // Shift down and A down went in, A up and Shift up follow.
    for (size_t i = inserted; i < own + (last - first); ++i) {
        const TKeyInput& in = inputs[i];
        if (!(in.Flags & kKeyEventUnicode) && (in.Flags & kKeyEventKeyUp) && down[in.Vk]) {
            repair.push_back(in);
            down[in.Vk] = false;
        }
    }
    for (size_t i = changes.size(); i-- > 0;) {
        // A change that was never begun needs no repair.
        if (inserted <= undoAt[i]) continue;
        const TUserStateChange& c = changes[i];
        // Finishes a half-sent removal before giving the key back, or a lock key could stay
        // pressed. If one of three undo events went in, the other two follow, then the whole Redo.
        for (size_t k = inserted - undoAt[i]; k < c.Undo.size(); ++k) repair.push_back(c.Undo[k]);
        for (size_t k = inserted > redoAt[i] ? inserted - redoAt[i] : 0; k < c.Redo.size(); ++k)
            repair.push_back(c.Redo[k]);
    }
    if (!repair.empty()) keyboard_.SendInput(repair);
    HandleKeyboardMessages();
    return false;
}

// Always throws. A stroke counts as typed only when its last event went in: with ends at 2, 4 and
// 6 and typedUpTo 5, two are typed and the labels from the third on are reported.
void TKeyInjector::Stopped(size_t typedUpTo, const char* why)
{
    size_t typed = 0;
    while (typed < strokeEnds_.size() && strokeEnds_[typed] <= typedUpTo) ++typed;
    std::u16string notTyped;
    for (size_t i = typed; i < strokeLabels_.size(); ++i) notTyped += strokeLabels_[i];
    const size_t total = strokeEnds_.size();
    // Emptied before the throw, so a later batch does not start with leftovers.
    batch_.clear();
    steps_.clear();
    strokeEnds_.clear();
    strokeLabels_.clear();
    throw ETypingStopped(typed, total, std::move(notTyped), why);
}

// Each step holds the position in batch_ before which it happens: steps at 4 and 10 in a batch of
// 14 give segments 0 to 4, 4 to 10 and 10 to 14.
void TKeyInjector::EndBatch()
{
    // Cleared first, so that sending is direct again even when Stopped throws.
    batching_ = false;
    size_t pos = 0;
    size_t typedUpTo = 0;
    for (const TBatchStep& step : steps_) {
        if (!SendSegment(pos, step.At, typedUpTo)) Stopped(typedUpTo);
        pos = step.At;
        if (step.Kind == TBatchStep::Pause) {
            pump_.Pause(keyDelayMs_);
            // The check is optional. When it says no, the strokes sent so far still count as
            // typed.
            if (GoOnAfterPause && !GoOnAfterPause()) Stopped(typedUpTo, kStoppedByCheck);
        } else
            FlipNumLock();
    }
    // The events after the last step, or the whole batch when there were no steps.
    if (!SendSegment(pos, batch_.size(), typedUpTo)) Stopped(typedUpTo);
    batch_.clear();
    steps_.clear();
    strokeEnds_.clear();
    strokeLabels_.clear();
}

// Pauses only when a stroke has ended since the last beginning, so a second beginning right after
// the first adds no second pause.
void TKeyInjector::StrokeBegins(std::u16string_view label)
{
    if (joinedStroke_) return;
    if (strokeTyped_ && keyDelayMs_ > 0) {
        // Whatever the user types or clicks during the pause must not get
        // our modifiers: they go up before it and down again after it.
        const std::vector<uint8_t> held = modifiersDown_;
        // Runs over a copy, because each release removes its key from modifiersDown_.
        for (uint8_t vk : held) ReleaseKey(vk);
        if (batching_)
            steps_.push_back({TBatchStep::Pause, batch_.size()});
        else
            pump_.Pause(keyDelayMs_);
        // Without a key-up PressKey begins no stroke, so this cannot come back here.
        for (uint8_t vk : held) PressKey(vk, 1, false);
    }
    strokeTyped_ = false;
    strokeLabel_ = label;
}

// The two lists grow together, so an index names the same stroke in both. Outside a batch there is
// no count to keep.
void TKeyInjector::StrokeEnds()
{
    if (joinedStroke_) return;
    strokeTyped_ = true;
    if (!batching_) return;
    strokeEnds_.push_back(batch_.size());
    strokeLabels_.push_back(strokeLabel_);
}

std::u16string TKeyInjector::KeyLabel(uint8_t vk) const
{
    // Enter gets this label whatever the table calls its code.
    if (vk == kVkReturn) return u"{ENTER}";
    for (const TNamedKey& row : NamedKeyTable)
        if (row.Code == vk) return u"{" + std::u16string(row.Name.begin(), row.Name.end()) + u"}";
    return u"{" + std::u16string(1, static_cast<char16_t>(vk)) + u"}";
}

// Keeps the modifiers in the order they were pressed, each once, for StrokeBegins to lift and
// press again.
void TKeyInjector::NoteModifier(uint8_t vk, bool down)
{
    if (!IsModifier(vk)) return;
    const auto it = std::find(modifiersDown_.begin(), modifiersDown_.end(), vk);
    if (down && it == modifiersDown_.end()) modifiersDown_.push_back(vk);
    if (!down && it != modifiersDown_.end()) modifiersDown_.erase(it);
}

// Knows the modifiers pressed through this object, not those the user holds.
bool TKeyInjector::ModifierDown(uint8_t vk) const
{
    return std::find(modifiersDown_.begin(), modifiersDown_.end(), vk) != modifiersDown_.end();
}

void TKeyInjector::SendKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags)
{
    // Noted when the event is made, so during a batch the list runs ahead of the keyboard.
    NoteModifier(vk, !(flags & kKeyEventKeyUp));
    Send({vk, scan, flags});
}

// SendInput expects a character in the scan field with the virtual key 0.
void TKeyInjector::SendCharEvent(uint16_t ch, bool keyUp)
{
    Send({0, ch, kKeyEventUnicode | (keyUp ? kKeyEventKeyUp : 0)});
}

void TKeyInjector::TypeCharacter(uint16_t ch, uint16_t count)
{
    const char16_t unit = static_cast<char16_t>(ch);
    TypeCharacter(std::u16string_view(&unit, 1), count);
}

// Each repeat is a stroke of its own. A surrogate pair stays within one stroke, so no pause parts
// its halves and it counts as one character.
void TKeyInjector::TypeCharacter(std::u16string_view units, uint16_t count)
{
    if (altCodes_) {
        for (uint32_t i = 0; i < count; ++i) TypeByKeysOnly(units);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        StrokeBegins(units);
        for (char16_t unit : units) {
            SendCharEvent(unit, false);
            SendCharEvent(unit, true);
        }
        StrokeEnds();
    }
}

// Tries a key first, then a dead key with Space, then an Alt code, and otherwise counts the
// character as left out. Needs altCodes_ to be set, which TypeCharacter checks.
void TKeyInjector::TypeByKeysOnly(std::u16string_view units)
{
    // No layout has a key for a character above U+FFFF, nor a code page a
    // single byte for it.
    if (units.size() != 1) {
        ++withoutKey_;
        return;
    }
    const ShiftedKey key = KeyForChar(units[0]);
    const uint8_t shiftState = static_cast<uint8_t>(key >> 8);
    // A key that makes the character with no more than Shift and AltGr;
    // Ctrl or Alt alone would be a shortcut.
    const uint8_t held = shiftState & ~0x01;
    // 0x0141 leaves 0 and 0x0640 leaves 6, so both pass; 0x0243, Ctrl with C, leaves 2 and does
    // not.
    if (key != kNoKey && (key & 0xFF) != 0xFF && (held == 0 || held == 0x06)) {
        if (!IsDeadKey(key)) {
            TypeKeyCode(key, 1, true, units);
            return;
        }
        // Space makes the waiting accent itself. The two are one stroke:
        // a pause between them would leave the accent waiting for the
        // user's next key, or for nothing when the packet stops there.
        StrokeBegins(units);
        // Set after StrokeBegins, which would otherwise skip the pause due before this character.
        // The inner calls then neither pause nor count.
        joinedStroke_ = true;
        TypeKeyCode(key, 1, true, units);
        PressKey(' ', 1, true);
        joinedStroke_ = false;
        StrokeEnds();
        return;
    }
    if (const std::optional<std::string> digits = altCodes_->DigitsFor(units[0]))
        TypeAltCode(*digits, units);
    else
        ++withoutKey_;
}

void TKeyInjector::TypeAltCode(const std::string& digits, std::u16string_view label)
{
    constexpr uint8_t kVkNumpad0 = 0x60;
    constexpr uint8_t kNumLockScan = 0x45;
    StrokeBegins(label);
    // The keypad types digits only with Num Lock on; the user has it back
    // as it was after the character.
    const bool numLockOff = !(keyboard_.GetKeyState(kVkNumLock) & 1);
    const auto tapNumLock = [this] {
        // The extended flag tells Num Lock from Pause, which has the same scan code.
        SendKeyEvent(kVkNumLock, kNumLockScan, kKeyEventExtendedKey);
        SendKeyEvent(kVkNumLock, kNumLockScan, kKeyEventExtendedKey | kKeyEventKeyUp);
    };
    // In a batch this is only queued. Since each code also puts Num Lock back, the next one can
    // rely on the same reading.
    if (numLockOff) tapNumLock();
    // Alt goes up right after the digits: that types the character. No
    // key between them, or the code is lost.
    const uint8_t altScan =
        static_cast<uint8_t>(keyboard_.MapVirtualKeyExA(kVkMenu, kMapVkToScanCode, layout_));
    SendKeyEvent(kVkMenu, altScan, 0);
    for (const char digit : digits) {
        // The keypad codes run in order: '2' gives 0x62.
        const uint8_t vk = static_cast<uint8_t>(kVkNumpad0 + (digit - '0'));
        const uint8_t scan = static_cast<uint8_t>(keyboard_.MapVirtualKeyExA(vk, kMapVkToScanCode, layout_));
        SendKeyEvent(vk, scan, 0);
        SendKeyEvent(vk, scan, kKeyEventKeyUp);
    }
    SendKeyEvent(kVkMenu, altScan, kKeyEventKeyUp);
    if (numLockOff) tapNumLock();
    StrokeEnds();
}

// Changes the toggle bit through the key state table and sends no key event, unlike the taps in
// TypeAltCode.
void TKeyInjector::FlipNumLock()
{
    const bool on = keyboard_.GetKeyState(kVkNumLock) & 1;
    uint8_t state[256] = {};
    keyboard_.GetKeyboardState(state);
    if (on)
        state[kVkNumLock] &= static_cast<uint8_t>(~1u);
    else
        state[kVkNumLock] |= 1;
    keyboard_.SetKeyboardState(state);
}

void TKeyInjector::PressKey(uint8_t vk, uint16_t count, bool keyUp)
{
    PressKeyLabelled(vk, count, keyUp, {});
}

// With keyUp each press is a stroke; without it the key just goes down count times and the caller
// must release it. Num Lock ignores count and flips once.
void TKeyInjector::PressKeyLabelled(uint8_t vk, uint16_t count, bool keyUp, std::u16string_view label)
{
    if (vk == kVkNumLock) {
        // The state change must come after the events sent before it.
        if (batching_)
            steps_.push_back({TBatchStep::NumLock, batch_.size()});
        else
            FlipNumLock();
        return;
    }
    const std::u16string name = label.empty() ? KeyLabel(vk) : std::u16string(label);
    const uint8_t scan = static_cast<uint8_t>(keyboard_.MapVirtualKeyExA(vk, kMapVkToScanCode, layout_));
    const uint32_t down = ExtendedKeySet.Contains(vk) ? kKeyEventExtendedKey : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (keyUp) StrokeBegins(name);
        SendKeyEvent(vk, scan, down);
        if (keyUp) {
            SendKeyEvent(vk, scan, down | kKeyEventKeyUp);
            StrokeEnds();
        }
    }
}

void TKeyInjector::ReleaseKey(uint8_t vk)
{
    const uint8_t scan = static_cast<uint8_t>(keyboard_.MapVirtualKeyExA(vk, kMapVkToScanCode, layout_));
    SendKeyEvent(vk, scan, kKeyEventKeyUp);
}

// The pause due comes before the modifier goes down, and the key that follows begins without
// another one. The modifier stays down until it is released.
void TKeyInjector::HoldModifier(uint8_t vk)
{
    StrokeBegins({});
    PressKey(vk, 1, false);
}

// Wraps the key in its modifiers: 0x0141 gives Shift down, A down, A up, Shift up. With a count
// above 1 the modifiers stay down across the repeats, apart from the pauses.
void TKeyInjector::TypeKeyCode(ShiftedKey key, uint16_t count, bool keyUp, std::u16string_view label)
{
    const uint8_t vk = static_cast<uint8_t>(key & 0xFF);
    const std::u16string name = label.empty() ? KeyLabel(vk) : std::u16string(label);
    // The delay before this stroke comes before its modifiers go down.
    if (keyUp) StrokeBegins(name);
    const uint8_t shiftState = static_cast<uint8_t>(key >> 8);
    if (shiftState & 0x01) PressKey(kVkShift, 1, false);
    if (shiftState & 0x02) PressKey(kVkControl, 1, false);
    if (shiftState & 0x04) PressKey(kVkMenu, 1, false);
    PressKeyLabelled(vk, count, keyUp, name);
    // The stroke has already ended here, so a batch cut before these releases still counts the
    // character as typed, and the repair in SendSegment lets the modifiers go.
    if (shiftState & 0x01) ReleaseKey(kVkShift);
    if (shiftState & 0x02) ReleaseKey(kVkControl);
    if (shiftState & 0x04) ReleaseKey(kVkMenu);
}

// An unknown name shows the error and still returns kNoKey, which the caller must check before
// typing.
ShiftedKey TKeyInjector::FindNamedKey(std::string_view name)
{
    const ShiftedKey key = LookupNamedKey(name);
    if (key == kNoKey) ShowKeyError("Invalid Key Name");
    return key;
}

void TKeyInjector::ShowKeyError(const std::string& text)
{
    boxes_.MessageBoxA(text, KeyErrorCaption);
}
