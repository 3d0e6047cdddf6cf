#pragma once
// Keyboard event injection for one call of the interpreter or of literal
// typing. Every event goes through keybd_event, or, between BeginBatch and
// EndBatch, into a batch that one SendInput call hands over whole. With
// Wait on, each keybd_event and each batch is followed by handling the
// calling thread's keyboard messages, so that a window of this thread sees
// each key before the next one.
//
// The characters of one call are looked up on one layout, that of the
// window receiving the keys when the call began (TargetKeyboardLayout).
// With a key delay, the thread pauses that long between two typed strokes
// (a character, or one press of a key), handling only what message_pump.h
// says. No modifier is down during a pause: the pause comes before the
// modifiers of the next stroke go down, and the modifiers that are held
// across strokes (a prefix's group, a key's own modifiers around a
// repeated press) are released before it and pressed again after it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_table.h"
#include "keys/typing_platform.h"

inline constexpr uint8_t kVkShift = 0x10;
inline constexpr uint8_t kVkControl = 0x11;
inline constexpr uint8_t kVkMenu = 0x12; // Alt
inline constexpr uint8_t kVkReturn = 0x0D;
inline constexpr uint8_t kVkTab = 0x09;
inline constexpr uint8_t kVkNumLock = 0x90;

// The caption of the interpreter's message boxes.
inline constexpr const char* KeyErrorCaption = "SendKeys";

class TKeyInjector {
public:
    TKeyInjector(const TTypingPlatform& platform, bool wait, uint32_t keyDelayMs = 0);

    TKeyboardPlatform& Keyboard() const { return keyboard_; }
    bool Wait() const { return wait_; }
    TKeyboardLayout Layout() const { return layout_; }

    // The key and shift state of a character on the call's layout (kNoKey
    // when it has none).
    ShiftedKey KeyForChar(char16_t ch);
    // Whether the character that the layout gives this key is typed as a
    // Unicode character rather than by the key: true when the key needs
    // AltGr (Ctrl and Alt in its shift state, with or without Shift), or
    // when it is a dead key (the layout's character of the key, map type 2,
    // carries the dead-key bit). A synthesized Ctrl+Alt is a shortcut in
    // many programs and not AltGr to all of them, and a dead key waits for
    // the next character and combines with it ('^' then 'e' makes 'ê').
    // False for kNoKey: a character without a key is the caller's case.
    bool GoesByUnicode(ShiftedKey key);

    // Whether the modifier (Shift, Ctrl or Alt) is down from the events
    // sent so far: a key's own shift state releases what it pressed, even
    // when a prefix had pressed it before.
    bool ModifierDown(uint8_t vk) const;

    // One keyboard event, then (with Wait) the keyboard messages drained.
    void SendKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags);
    // Presses vk count times, each press followed by its release when keyUp.
    // NumLock is not sent: its toggle bit in the thread's key-state array
    // flips once, whatever the count.
    void PressKey(uint8_t vk, uint16_t count, bool keyUp);
    // The key-up event of a modifier (Shift, Ctrl or Alt).
    void ReleaseKey(uint8_t vk);
    // A modifier pressed for what follows (a prefix): the key delay before
    // the next stroke comes before it goes down.
    void HoldModifier(uint8_t vk);
    // The modifiers that the key's high byte asks for (Shift, Ctrl, Alt),
    // then the key count times, then those modifiers released in the same
    // order.
    void TypeKeyCode(ShiftedKey key, uint16_t count, bool keyUp);
    // One Unicode character event (down, or up with keyUp), then the same
    // message handling as SendKeyEvent.
    void SendCharEvent(uint16_t ch, bool keyUp);
    // A character as Unicode events: its down and up count times, each
    // pair one typed stroke. A character above U+FFFF is its surrogate
    // pair: the high unit down and up, then the low one, in one stroke.
    void TypeCharacter(uint16_t ch, uint16_t count = 1);
    void TypeCharacter(std::u16string_view units, uint16_t count = 1);

    // From BeginBatch to EndBatch, events are collected and handed to the
    // system by one SendInput call: at EndBatch, or before each key delay.
    void BeginBatch();
    void EndBatch();

    // The row's code for the name; kNoKey after "Invalid Key Name" is shown.
    ShiftedKey FindNamedKey(std::string_view name);
    // The modal "SendKeys" box with the text; returns when it is closed.
    void ShowKeyError(const std::string& text);

private:
    void Send(const TKeyInput& input);
    void Flush();
    void ReleaseInsertedKeys(size_t inserted);
    void HandleKeyboardMessages();
    // Around each typed stroke: the key delay falls between the end of one
    // and the start of the next, never inside one.
    void StrokeBegins();
    void StrokeEnds() { strokeTyped_ = true; }
    void NoteModifier(uint8_t vk, bool down);

    TKeyboardPlatform& keyboard_;
    TMessagePump& pump_;
    TMessageBoxes& boxes_;
    const bool wait_;
    const uint32_t keyDelayMs_;
    const TKeyboardLayout layout_;
    bool batching_ = false;
    std::vector<TKeyInput> batch_;
    bool strokeTyped_ = false;
    // The modifiers whose last event was a key-down, in the order they went
    // down.
    std::vector<uint8_t> modifiersDown_;
};
