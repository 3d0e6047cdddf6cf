#include "keys/key_injector.h"

void TKeyInjector::HandleKeyboardMessages()
{
    if (!wait_) return;
    TKeyMessage msg;
    while (platform_.PeekMessageA(msg, kKeyMessageFirst, kKeyMessageLast, true)) {
        platform_.TranslateMessage(msg);
        platform_.DispatchMessageA(msg);
    }
}

void TKeyInjector::SendKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags)
{
    platform_.keybd_event(vk, scan, flags, 0);
    HandleKeyboardMessages();
}

void TKeyInjector::SendCharEvent(uint16_t ch, bool keyUp)
{
    platform_.SendUnicodeInput(ch, keyUp ? kKeyEventKeyUp : 0);
    HandleKeyboardMessages();
}

void TKeyInjector::PressKey(uint8_t vk, uint16_t count, bool keyUp)
{
    if (vk == VkNumLock) {
        const bool on = platform_.GetKeyState(VkNumLock) & 1;
        uint8_t state[256] = {};
        platform_.GetKeyboardState(state);
        if (on)
            state[VkNumLock] &= static_cast<uint8_t>(~1u);
        else
            state[VkNumLock] |= 1;
        platform_.SetKeyboardState(state);
        return;
    }
    const uint8_t scan = static_cast<uint8_t>(platform_.MapVirtualKeyA(vk, 0));
    const uint32_t down = ExtendedKeySet.Contains(vk) ? kKeyEventExtendedKey : 0;
    for (uint32_t i = 0; i < count; ++i) {
        SendKeyEvent(vk, scan, down);
        if (keyUp) SendKeyEvent(vk, scan, down | kKeyEventKeyUp);
    }
}

void TKeyInjector::ReleaseKey(uint8_t vk)
{
    const uint8_t scan = static_cast<uint8_t>(platform_.MapVirtualKeyA(vk, 0));
    SendKeyEvent(vk, scan, kKeyEventKeyUp);
}

void TKeyInjector::TypeKeyCode(ShiftedKey key, uint16_t count, bool keyUp)
{
    const uint8_t shiftState = static_cast<uint8_t>(key >> 8);
    if (shiftState & 0x01) PressKey(VkShift, 1, false);
    if (shiftState & 0x02) PressKey(VkControl, 1, false);
    if (shiftState & 0x04) PressKey(VkMenu, 1, false);
    PressKey(static_cast<uint8_t>(key & 0xFF), count, keyUp);
    if (shiftState & 0x01) ReleaseKey(VkShift);
    if (shiftState & 0x02) ReleaseKey(VkControl);
    if (shiftState & 0x04) ReleaseKey(VkMenu);
}

ShiftedKey TKeyInjector::FindNamedKey(std::string_view name)
{
    const ShiftedKey key = LookupNamedKey(name);
    if (key == NoKey) ShowKeyError("Invalid Key Name");
    return key;
}

void TKeyInjector::ShowKeyError(const std::string& text)
{
    platform_.MessageBoxA(text, KeyErrorCaption);
}
