#pragma once
// Keyboard event injection for one call of the interpreter: every event
// goes through keybd_event (or SendInput for a Unicode character) and, with
// Wait on, is followed by handling the calling thread's keyboard messages,
// so that a window of this thread sees each key before the next one.

#include <cstdint>
#include <string>
#include <string_view>

#include "keys/key_table.h"
#include "keys/keyboard_platform.h"

inline constexpr uint8_t VkShift = 0x10;
inline constexpr uint8_t VkControl = 0x11;
inline constexpr uint8_t VkMenu = 0x12; // Alt
inline constexpr uint8_t VkReturn = 0x0D;
inline constexpr uint8_t VkTab = 0x09;
inline constexpr uint8_t VkNumLock = 0x90;

// The caption of the interpreter's message boxes.
inline constexpr const char* KeyErrorCaption = "SendKeys";

class TKeyInjector {
public:
    TKeyInjector(TKeyboardPlatform& platform, bool wait) : platform_(platform), wait_(wait) {}

    TKeyboardPlatform& Platform() const { return platform_; }
    bool Wait() const { return wait_; }

    // One keyboard event, then (with Wait) the keyboard messages drained.
    void SendKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags);
    // Presses vk count times, each press followed by its release when keyUp.
    // NumLock is not sent: its toggle bit in the thread's key-state array
    // flips once, whatever the count.
    void PressKey(uint8_t vk, uint16_t count, bool keyUp);
    // The key-up event of a modifier (Shift, Ctrl or Alt).
    void ReleaseKey(uint8_t vk);
    // The modifiers that the key's high byte asks for (Shift, Ctrl, Alt),
    // then the key count times, then those modifiers released in the same
    // order.
    void TypeKeyCode(ShiftedKey key, uint16_t count, bool keyUp);
    // One Unicode character event (down, or up with keyUp), then the same
    // message handling as SendKeyEvent.
    void SendCharEvent(uint16_t ch, bool keyUp);

    // The row's code for the name; NoKey after "Invalid Key Name" is shown.
    ShiftedKey FindNamedKey(std::string_view name);
    // The modal "SendKeys" box with the text; returns when it is closed.
    void ShowKeyError(const std::string& text);

private:
    void HandleKeyboardMessages();

    TKeyboardPlatform& platform_;
    const bool wait_;
};
