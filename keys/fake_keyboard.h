#pragma once
// A recording keyboard platform for tests and fuzzing: a US layout
// (VkKeyScanA and MapVirtualKeyA as a US keyboard gives them), a thread
// message queue into which every injected event puts its key message, and
// a record of every call. Message boxes are recorded and return at once.
//
// The queue stands for the calling thread owning the focused window: an
// event adds WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while Alt is down and Ctrl is
// not), TranslateMessage adds the WM_CHAR of a key-down that makes a
// character. Key state is tracked from the events, so a test can ask which
// keys are left down.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "keys/keyboard_platform.h"

struct TKeyRecord {
    enum TKind { Key, Unicode };
    TKind Kind;
    uint8_t Vk;     // Key
    uint8_t Scan;   // Key
    uint16_t Char;  // Unicode
    uint32_t Flags; // keybd_event flags, or 0 / kKeyEventKeyUp for Unicode

    bool operator==(const TKeyRecord&) const = default;
};

// Shorthands for expected tables.
inline TKeyRecord KeyEvent(uint8_t vk, uint8_t scan, uint32_t flags)
{
    return {TKeyRecord::Key, vk, scan, 0, flags};
}
inline TKeyRecord CharEvent(uint16_t ch, uint32_t flags)
{
    return {TKeyRecord::Unicode, 0, 0, ch, flags};
}

struct TMessageBoxRecord {
    std::string Text;
    std::string Caption;
    bool operator==(const TMessageBoxRecord&) const = default;
};

class TFakeKeyboard final : public TKeyboardPlatform {
public:
    TFakeKeyboard();

    // TKeyboardPlatform
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override;
    uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) override;
    int16_t VkKeyScanA(char ch) override;
    int16_t GetKeyState(int vk) override;
    bool GetKeyboardState(uint8_t (&state)[256]) override;
    bool SetKeyboardState(const uint8_t (&state)[256]) override;
    bool PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove) override;
    bool TranslateMessage(const TKeyMessage& msg) override;
    intptr_t DispatchMessageA(const TKeyMessage& msg) override;
    int MessageBoxA(const std::string& text, const std::string& caption) override;
    void SendUnicodeInput(uint16_t ch, uint32_t flags) override;
    uint16_t AnsiCharToUnicode(char ch) override;

    // Layout changes for a test: a character's key, a dead key.
    void SetKeyForChar(char ch, uint16_t shiftedKey) { layoutOverride_[static_cast<unsigned char>(ch)] = shiftedKey; }
    void SetDeadKey(uint8_t vk) { deadKeys_.insert(vk); }
    // Puts a message of any number into the thread's queue.
    void PostMessage(uint32_t message, uintptr_t wParam = 0);
    // Keeps key state and counts but no records (for long fuzz runs).
    void SetRecording(bool on) { recording_ = on; }

    const std::vector<TKeyRecord>& Events() const { return events_; }
    const std::vector<TMessageBoxRecord>& MessageBoxes() const { return boxes_; }
    // Every call in order, one short line each: "key 41 1E 0", "char 0041 2",
    // "peek 0100" / "peek none", "translate 0100", "dispatch 0102",
    // "msgbox Text", "getkeyboardstate", "setkeyboardstate".
    const std::vector<std::string>& Trace() const { return trace_; }
    const std::deque<TKeyMessage>& Queue() const { return queue_; }
    // The messages dispatched, in order.
    const std::vector<TKeyMessage>& Dispatched() const { return dispatched_; }
    uint64_t EventCount() const { return eventCount_; }

    bool IsDown(uint8_t vk) const { return down_[vk]; }
    // The virtual keys that are down, in ascending order.
    std::vector<uint8_t> KeysDown() const;
    // Bit 0 (toggle) of the thread's key-state byte of vk.
    bool Toggled(uint8_t vk) const { return keyState_[vk] & 1; }
    void SetToggled(uint8_t vk, bool on);

    void Clear();

private:
    void Record(const std::string& line);

    std::map<unsigned char, uint16_t> layoutOverride_;
    std::set<uint8_t> deadKeys_;
    bool recording_ = true;
    std::vector<TKeyRecord> events_;
    std::vector<TMessageBoxRecord> boxes_;
    std::vector<std::string> trace_;
    std::deque<TKeyMessage> queue_;
    std::vector<TKeyMessage> dispatched_;
    uint64_t eventCount_ = 0;
    bool down_[256] = {};
    uint8_t keyState_[256] = {};
};

// US layout tables, also for expected values in tests.
uint8_t UsScanCode(uint8_t vk);
uint16_t UsVkKeyScan(unsigned char ch);
