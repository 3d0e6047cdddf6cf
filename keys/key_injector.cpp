#include "keys/key_injector.h"

#include <algorithm>

namespace {

constexpr uint32_t kMapVkToScanCode = 0;
constexpr uint32_t kMapVkToChar = 2;
constexpr uint32_t kDeadKeyBit = 0x80000000u;

bool IsModifier(uint8_t vk)
{
    return vk == kVkShift || vk == kVkControl || vk == kVkMenu;
}

} // namespace

TKeyInjector::TKeyInjector(const TTypingPlatform& platform, bool wait, uint32_t keyDelayMs)
    : keyboard_(platform.Keyboard), pump_(platform.Pump), boxes_(platform.Boxes), wait_(wait),
      keyDelayMs_(keyDelayMs), layout_(TargetKeyboardLayout(platform.Keyboard))
{
}

ShiftedKey TKeyInjector::KeyForChar(char16_t ch)
{
    return static_cast<ShiftedKey>(keyboard_.VkKeyScanExW(ch, layout_));
}

bool TKeyInjector::GoesByUnicode(ShiftedKey key)
{
    if (key == kNoKey) return false;
    const uint8_t shiftState = static_cast<uint8_t>(key >> 8);
    if ((shiftState & 0x06) == 0x06) return true; // AltGr
    const uint8_t vk = static_cast<uint8_t>(key & 0xFF);
    return keyboard_.MapVirtualKeyExA(vk, kMapVkToChar, layout_) & kDeadKeyBit;
}

void TKeyInjector::HandleKeyboardMessages()
{
    if (!wait_) return;
    TKeyMessage msg;
    while (pump_.PeekMessageA(msg, kKeyMessageFirst, kKeyMessageLast, true)) {
        pump_.TranslateMessage(msg);
        pump_.DispatchMessageA(msg);
    }
}

void TKeyInjector::Send(const TKeyInput& input)
{
    if (batching_) {
        batch_.push_back(input);
        return;
    }
    if (input.Flags & kKeyEventUnicode)
        keyboard_.SendInput({input});
    else
        keyboard_.keybd_event(input.Vk, static_cast<uint8_t>(input.Scan), input.Flags, 0);
    HandleKeyboardMessages();
}

void TKeyInjector::Flush()
{
    if (batch_.empty()) return;
    const uint32_t inserted = keyboard_.SendInput(batch_);
    if (inserted < batch_.size()) ReleaseInsertedKeys(inserted);
    batch_.clear();
    HandleKeyboardMessages();
}

void TKeyInjector::ReleaseInsertedKeys(size_t inserted)
{
    // Only the first part of the batch went in: the keys it pressed and the
    // rest would have released must not stay down.
    bool down[256] = {};
    for (size_t i = 0; i < inserted; ++i) {
        const TKeyInput& in = batch_[i];
        if (!(in.Flags & kKeyEventUnicode)) down[in.Vk] = !(in.Flags & kKeyEventKeyUp);
    }
    std::vector<TKeyInput> release;
    for (size_t i = inserted; i < batch_.size(); ++i) {
        const TKeyInput& in = batch_[i];
        if (!(in.Flags & kKeyEventUnicode) && (in.Flags & kKeyEventKeyUp) && down[in.Vk]) {
            release.push_back(in);
            down[in.Vk] = false;
        }
    }
    if (!release.empty()) keyboard_.SendInput(release);
}

void TKeyInjector::BeginBatch()
{
    batching_ = true;
}

void TKeyInjector::EndBatch()
{
    Flush();
    batching_ = false;
}

void TKeyInjector::StrokeBegins()
{
    if (strokeTyped_ && keyDelayMs_ > 0) {
        // Whatever the user types or clicks during the pause must not get
        // our modifiers: they go up before it and down again after it.
        const std::vector<uint8_t> held = modifiersDown_;
        for (uint8_t vk : held) ReleaseKey(vk);
        // What was typed so far reaches the target before the pause.
        Flush();
        pump_.Pause(keyDelayMs_);
        for (uint8_t vk : held) PressKey(vk, 1, false);
    }
    strokeTyped_ = false;
}

void TKeyInjector::NoteModifier(uint8_t vk, bool down)
{
    if (!IsModifier(vk)) return;
    const auto it = std::find(modifiersDown_.begin(), modifiersDown_.end(), vk);
    if (down && it == modifiersDown_.end()) modifiersDown_.push_back(vk);
    if (!down && it != modifiersDown_.end()) modifiersDown_.erase(it);
}

bool TKeyInjector::ModifierDown(uint8_t vk) const
{
    return std::find(modifiersDown_.begin(), modifiersDown_.end(), vk) != modifiersDown_.end();
}

void TKeyInjector::SendKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags)
{
    NoteModifier(vk, !(flags & kKeyEventKeyUp));
    Send({vk, scan, flags});
}

void TKeyInjector::SendCharEvent(uint16_t ch, bool keyUp)
{
    Send({0, ch, kKeyEventUnicode | (keyUp ? kKeyEventKeyUp : 0)});
}

void TKeyInjector::TypeCharacter(uint16_t ch, uint16_t count)
{
    const char16_t unit = static_cast<char16_t>(ch);
    TypeCharacter(std::u16string_view(&unit, 1), count);
}

void TKeyInjector::TypeCharacter(std::u16string_view units, uint16_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        StrokeBegins();
        for (char16_t unit : units) {
            SendCharEvent(unit, false);
            SendCharEvent(unit, true);
        }
        StrokeEnds();
    }
}

void TKeyInjector::PressKey(uint8_t vk, uint16_t count, bool keyUp)
{
    if (vk == kVkNumLock) {
        // The state change must come after the events sent before it.
        Flush();
        const bool on = keyboard_.GetKeyState(kVkNumLock) & 1;
        uint8_t state[256] = {};
        keyboard_.GetKeyboardState(state);
        if (on)
            state[kVkNumLock] &= static_cast<uint8_t>(~1u);
        else
            state[kVkNumLock] |= 1;
        keyboard_.SetKeyboardState(state);
        return;
    }
    const uint8_t scan = static_cast<uint8_t>(keyboard_.MapVirtualKeyExA(vk, kMapVkToScanCode, layout_));
    const uint32_t down = ExtendedKeySet.Contains(vk) ? kKeyEventExtendedKey : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (keyUp) StrokeBegins();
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

void TKeyInjector::HoldModifier(uint8_t vk)
{
    StrokeBegins();
    PressKey(vk, 1, false);
}

void TKeyInjector::TypeKeyCode(ShiftedKey key, uint16_t count, bool keyUp)
{
    // The delay before this stroke comes before its modifiers go down.
    if (keyUp) StrokeBegins();
    const uint8_t shiftState = static_cast<uint8_t>(key >> 8);
    if (shiftState & 0x01) PressKey(kVkShift, 1, false);
    if (shiftState & 0x02) PressKey(kVkControl, 1, false);
    if (shiftState & 0x04) PressKey(kVkMenu, 1, false);
    PressKey(static_cast<uint8_t>(key & 0xFF), count, keyUp);
    if (shiftState & 0x01) ReleaseKey(kVkShift);
    if (shiftState & 0x02) ReleaseKey(kVkControl);
    if (shiftState & 0x04) ReleaseKey(kVkMenu);
}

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
