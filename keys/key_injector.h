#pragma once
// Keyboard event injection for one call of the interpreter or of literal
// typing. Every event goes through keybd_event, or, between BeginBatch and
// EndBatch, into a batch that EndBatch hands to the system by SendInput:
// whole in one call without a key delay, else one call per typed stroke
// with the pauses between them. With Wait on, each keybd_event and each
// SendInput call is followed by handling the calling thread's keyboard
// messages, so that a window of this thread sees each key before the next.
//
// The characters of one call are looked up on one layout, that of the
// window receiving the keys when the call began (TargetKeyboardLayout).
// With a key delay, the thread pauses that long between two typed strokes
// (a character, or one press of a key), handling only what message_pump.h
// says. No modifier is down during a pause: the pause comes before the
// modifiers of the next stroke go down, and the modifiers that are held
// across strokes (a prefix's group, a key's own modifiers around a
// repeated press) are released before it and pressed again after it.
//
// A batch is typed whatever state the user left the keyboard in: the
// modifiers that are down when it starts (Shift, Ctrl, Alt, Win, held by
// the user's hand) are released first and pressed again after it, and a
// lock that changes what keys make (Caps Lock; Kana on a Japanese layout)
// is switched off first and on again after it, all in the same SendInput
// call as the keys; with a key delay, around each stroke, so that the user
// has them back during every pause. When the system inserts fewer inputs
// than asked (the input is blocked), nothing more is sent, the keys we
// pressed are released, what we released or switched off is given back,
// and EndBatch raises ETypingStopped.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "components/core/sysutils.h"
#include "keys/alt_codes.h"
#include "keys/key_table.h"
#include "keys/typing_platform.h"

inline constexpr uint8_t kVkShift = 0x10;
inline constexpr uint8_t kVkControl = 0x11;
inline constexpr uint8_t kVkMenu = 0x12; // Alt
inline constexpr uint8_t kVkReturn = 0x0D;
inline constexpr uint8_t kVkTab = 0x09;
inline constexpr uint8_t kVkCapital = 0x14; // Caps Lock
inline constexpr uint8_t kVkKana = 0x15;
inline constexpr uint8_t kVkNumLock = 0x90;
// The sides of the modifiers, as the user holds them.
inline constexpr uint8_t kVkLShift = 0xA0;
inline constexpr uint8_t kVkRShift = 0xA1;
inline constexpr uint8_t kVkLControl = 0xA2;
inline constexpr uint8_t kVkRControl = 0xA3;
inline constexpr uint8_t kVkLMenu = 0xA4;
inline constexpr uint8_t kVkRMenu = 0xA5;
inline constexpr uint8_t kVkLWin = 0x5B;
inline constexpr uint8_t kVkRWin = 0x5C;
// An unassigned key, pressed between a held Alt or Win and its release so
// that the release neither opens a menu nor the Start menu.
inline constexpr uint8_t kVkMaskKey = 0xE8;

// The caption of the interpreter's message boxes.
inline constexpr const char* KeyErrorCaption = "SendKeys";

// The system took only part of a batch. Message: "Typing stopped after 5
// of 13 characters: the input was blocked".
// Also raised when the batch's check after a pause says to stop
// (GoOnAfterPause): then its message ends in kStoppedByCheck.
inline constexpr char kStoppedByCheck[] = "the typing was called off";
class ETypingStopped : public Exception {
public:
    ETypingStopped(size_t typed, size_t total, std::u16string notTyped,
                   const char* why = "the input was blocked");
    size_t Typed;
    size_t Total;
    // What stopped it ("the input was blocked", kStoppedByCheck).
    std::string Why;
    // The strokes not typed, characters as themselves and keys by name
    // ("67{ENTER}").
    std::u16string NotTyped;
};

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
    // when it is a dead key in the shift state that it is typed with (the
    // layout's character of the key, map type 2, carries the dead-key bit;
    // with Shift, ToUnicodeEx finds it dead). A synthesized Ctrl+Alt is a
    // shortcut in many programs and not AltGr to all of them, and a dead
    // key waits for the next character and combines with it ('^' then 'e'
    // makes 'ê'). False for kNoKey: a character without a key is the
    // caller's case. True for every key while the target's input method
    // composes (InputMethodComposes): a character typed as a Unicode
    // character passes the input method as it is, whatever its mode, so
    // no composition starts and the end key's Enter or Tab acts as itself.
    bool GoesByUnicode(ShiftedKey key);
    // Whether the key, in its shift state, is a dead key: its accent waits
    // for the next character.
    bool IsDeadKey(ShiftedKey key);

    // Key presses only, for targets that ignore Unicode characters: from
    // now on, a character that would go as a Unicode character goes by its
    // key, an AltGr one as Ctrl+Alt+key and a dead key's followed by
    // Space; one without a key as Alt and the numeric keypad's digits of
    // its code in altCodes (Num Lock switched on for it and back after); one
    // with neither is not typed and counted (WithoutKey).
    void UseKeysOnly(const TAltCodes& altCodes) { altCodes_ = &altCodes; }
    size_t WithoutKey() const { return withoutKey_; }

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
    // order. label: what each press types, for ETypingStopped (the key's
    // name when empty).
    void TypeKeyCode(ShiftedKey key, uint16_t count, bool keyUp, std::u16string_view label = {});
    // One Unicode character event (down, or up with keyUp), then the same
    // message handling as SendKeyEvent.
    void SendCharEvent(uint16_t ch, bool keyUp);
    // A character as Unicode events: its down and up count times, each
    // pair one typed stroke. A character above U+FFFF is its surrogate
    // pair: the high unit down and up, then the low one, in one stroke.
    void TypeCharacter(uint16_t ch, uint16_t count = 1);
    void TypeCharacter(std::u16string_view units, uint16_t count = 1);

    // From BeginBatch to EndBatch, events are collected; EndBatch hands
    // them to the system (see above) and raises ETypingStopped when the
    // system took only part of them.
    void BeginBatch();
    void EndBatch();
    // Asked in EndBatch after each pause of the key delay, before the next
    // stroke: false stops the batch there (ETypingStopped). It may wait as
    // long as it likes, the pause goes on meanwhile.
    std::function<bool()> GoOnAfterPause;

    // The row's code for the name; kNoKey after "Invalid Key Name" is shown.
    ShiftedKey FindNamedKey(std::string_view name);
    // The modal "SendKeys" box with the text; returns when it is closed.
    void ShowKeyError(const std::string& text);

private:
    // What a batch does besides sending its inputs, at a place in it.
    struct TBatchStep {
        enum TKind { Pause, NumLock } Kind;
        size_t At; // inputs before it
    };
    // Something of the user's that a batch undoes and gives back: the
    // events that undo it and those that give it back.
    struct TUserStateChange {
        std::vector<TKeyInput> Undo;
        std::vector<TKeyInput> Redo;
    };

    void Send(const TKeyInput& input);
    void TypeByKeysOnly(std::u16string_view units);
    void TypeAltCode(const std::string& digits, std::u16string_view label);
    void FlipNumLock();
    void PressKeyLabelled(uint8_t vk, uint16_t count, bool keyUp, std::u16string_view label);
    void HandleKeyboardMessages();
    // Around each typed stroke: the key delay falls between the end of one
    // and the start of the next, never inside one.
    void StrokeBegins(std::u16string_view label);
    void StrokeEnds();
    void NoteModifier(uint8_t vk, bool down);
    std::u16string KeyLabel(uint8_t vk) const;
    TKeyInput ModifierInput(uint8_t vk, bool up) const;
    // The user's modifiers and locks as they are now, each with the events
    // that undo it and give it back.
    std::vector<TUserStateChange> UserStateNow();
    // Sends inputs [first, last) of the batch between the undoing and the
    // giving back of the user's state; false when the system took only part.
    bool SendSegment(size_t first, size_t last, size_t& typedUpTo);
    void Stopped(size_t typedUpTo, const char* why = "the input was blocked");

    TKeyboardPlatform& keyboard_;
    TMessagePump& pump_;
    TMessageBoxes& boxes_;
    const bool wait_;
    const uint32_t keyDelayMs_;
    const TKeyboardLayout layout_;
    // The target's input method composes (asked once per call).
    const bool inputMethodComposes_;
    bool batching_ = false;
    std::vector<TKeyInput> batch_;
    std::vector<TBatchStep> steps_;
    // The end of each typed stroke in the batch, and what it types.
    std::vector<size_t> strokeEnds_;
    std::vector<std::u16string> strokeLabels_;
    std::u16string strokeLabel_;
    bool strokeTyped_ = false;
    // The keys sent meanwhile belong to the stroke begun before (a dead
    // key and its Space): no pause and no stroke of their own.
    bool joinedStroke_ = false;
    // The modifiers whose last event was a key-down, in the order they went
    // down.
    std::vector<uint8_t> modifiersDown_;
    const TAltCodes* altCodes_ = nullptr;
    size_t withoutKey_ = 0;
};
