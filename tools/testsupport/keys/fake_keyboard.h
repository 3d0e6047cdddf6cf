#pragma once
// A recording keyboard platform for tests and fuzzing: two layouts (US,
// and a German QWERTZ one) with VkKeyScanExW and MapVirtualKeyExA as such
// keyboards give them (for the characters of Windows-1252; others have no
// key), windows on threads with a layout each and one of
// them in the foreground, a thread message queue into which every injected
// event puts its key message, and a record of every call. Message boxes are
// recorded and return at once; a key delay's pause is recorded and, as the
// system's does, handles the messages sent to the thread and leaves the
// queue alone.
//
// The queue stands for the thread owning the focused window: an event adds
// WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while Alt is down and Ctrl is not), and
// TranslateMessage adds the WM_CHAR (UTF-16) that a key-down makes on the
// layout of the window receiving the keys, with the shift state that the
// key messages taken from the queue so far leave down, as Windows does.
// A dead key makes no character by itself: its accent waits for the next
// character and combines with it ('^' then 'e' makes 'ê', '^' then 'x'
// makes "^x"), as on Windows. Key state is tracked from the events, so a
// test can ask which keys are left down and whether an accent still waits.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "keys/typing_platform.h"
#include "tools/testsupport/keys/fake_layouts.h"

struct TKeyRecord {
    enum TKind { Key, Unicode, Pause };
    TKind Kind;
    uint8_t Vk;                // Key
    uint8_t Scan;              // Key
    uint16_t Char;             // Unicode
    uint32_t Flags;            // keybd_event flags, or 0 / kKeyEventKeyUp for Unicode
    uint32_t Milliseconds = 0; // Pause: a key delay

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
inline TKeyRecord PauseEvent(uint32_t milliseconds)
{
    return {TKeyRecord::Pause, 0, 0, 0, 0, milliseconds};
}

struct TMessageBoxRecord {
    std::string Text;
    std::string Caption;
    bool operator==(const TMessageBoxRecord&) const = default;
};

class TFakeKeyboard final : public TKeyboardPlatform, public TMessagePump, public TMessageBoxes {
public:
    TFakeKeyboard();

    // TKeyboardPlatform, TMessagePump, TMessageBoxes
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override;
    uint32_t SendInput(const std::vector<TKeyInput>& inputs) override;
    void* GetForegroundWindow() override { return foreground_; }
    uint32_t GetWindowThreadProcessId(void* window) override;
    TKeyboardLayout GetKeyboardLayout(uint32_t threadId) override;
    uint32_t MapVirtualKeyExA(uint32_t code, uint32_t mapType, TKeyboardLayout layout) override;
    int16_t VkKeyScanExW(char16_t ch, TKeyboardLayout layout) override;
    int ToUnicodeEx(uint32_t vk, uint32_t scan, const uint8_t (&state)[256], char16_t* buffer, int size,
                    uint32_t flags, TKeyboardLayout layout) override;
    int16_t GetKeyState(int vk) override;
    int16_t GetAsyncKeyState(int vk) override;
    bool CapsLockOffByShift() override { return capsOffByShift_; }
    bool InputMethodComposes() override { return imeComposes_; }
    bool GetKeyboardState(uint8_t (&state)[256]) override;
    bool SetKeyboardState(const uint8_t (&state)[256]) override;
    bool PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove) override;
    bool TranslateMessage(const TKeyMessage& msg) override;
    intptr_t DispatchMessageA(const TKeyMessage& msg) override;
    void Pause(uint32_t milliseconds) override;
    int MessageBoxA(const std::string& text, const std::string& caption) override;

    // Windows and layouts: the typing thread's own layout (US unless set),
    // another thread's layout, the thread of a window, the foreground
    // window (none unless set). A window without a thread is one that is
    // gone; a thread without a layout has none (0).
    void SetOwnLayout(TKeyboardLayout layout) { ownLayout_ = layout; }
    void SetThreadLayout(uint32_t thread, TKeyboardLayout layout) { threadLayouts_[thread] = layout; }
    void SetWindowThread(void* window, uint32_t thread) { windowThreads_[window] = thread; }
    void SetForeground(void* window) { foreground_ = window; }
    // The layout of the window that receives the keys now.
    TKeyboardLayout TargetLayout();

    // Layout changes for a test, on every layout: a character's key (the
    // character given as its Windows-1252 byte), a dead key.
    void SetKeyForChar(char ch, uint16_t shiftedKey)
    {
        layoutOverride_[static_cast<unsigned char>(ch)] = shiftedKey;
    }
    void SetDeadKey(uint8_t vk) { deadKeys_.insert(vk); }
    // Puts a message of any number into the thread's queue.
    void QueueMessage(uint32_t message, uintptr_t wParam = 0);
    // A message that another thread sends to a window of this one: handled
    // (dispatched) by the next PeekMessageA or pause, before anything queued.
    void SendFromElsewhere(uint32_t message, uintptr_t wParam = 0);
    // Runs at every key delay, before the sent messages are handled.
    std::function<void(uint32_t milliseconds)> DuringWait;
    // Lets the next SendInput call insert only its first inputs, as when
    // Windows refuses the rest.
    void LimitNextSendInput(size_t inputs) { sendInputLimit_ = inputs; }
    // The user's hand: a key pressed (or let go) on the keyboard, its
    // message already handled by the receiving thread. Sided modifiers
    // (0xA0 to 0xA5) count for their generic key too.
    void PressByUser(uint8_t vk, bool down);
    // The user's "press Shift to turn off Caps Lock".
    void SetCapsLockOffByShift(bool on) { capsOffByShift_ = on; }
    // The receiving window's input method open in a composing mode: a
    // character that a key makes (no Ctrl, no Alt) goes into its
    // composition as its full-width form, and Enter commits the
    // composition instead of being Enter; Unicode characters pass.
    void SetInputMethodComposes(bool on) { imeComposes_ = on; }
    // Keeps key state and counts but no records (for long fuzz runs).
    void SetRecording(bool on) { recording_ = on; }

    // Key, Unicode and Pause records in the order they happened, whether
    // they came through keybd_event or SendInput.
    const std::vector<TKeyRecord>& Events() const { return events_; }
    // The number of inputs that each SendInput call inserted, and the
    // number of keybd_event calls.
    const std::vector<size_t>& SendInputCalls() const { return sendInputCalls_; }
    uint64_t KeybdEventCalls() const { return keybdEventCalls_; }
    const std::vector<TMessageBoxRecord>& MessageBoxes() const { return boxes_; }
    // Every call in order, one short line each: "key 41 1E 0", "char 0041 2",
    // "sendinput 4" (followed by a key or char line per input),
    // "wait 50", "peek 0100" / "peek none", "translate 0100",
    // "dispatch 0102", "sent 8001" (a sent message handled), "msgbox Text",
    // "getkeyboardstate", "setkeyboardstate".
    const std::vector<std::string>& Trace() const { return trace_; }
    // The thread's queue in the order PeekMessage takes it: posted messages
    // (those of TranslateMessage and QueueMessage) before input ones.
    std::deque<TKeyMessage> Queue() const;
    // The messages dispatched (sent ones included), in order.
    const std::vector<TKeyMessage>& Dispatched() const { return dispatched_; }
    // The characters (WM_CHAR) dispatched, in order.
    std::u16string TypedText() const;
    uint64_t EventCount() const { return eventCount_; }

    bool IsDown(uint8_t vk) const { return down_[vk]; }
    // The accent of a dead key that waits for the next character, 0 when
    // none does.
    uint16_t DeadKeyPending() const { return deadPending_; }
    // The virtual keys that are down, in ascending order; a modifier of
    // either side is there as its generic key. IsDown tells the sides.
    std::vector<uint8_t> KeysDown() const;
    // Bit 0 (toggle) of the thread's key-state byte of vk. Caps Lock,
    // Kana, NumLock and Scroll Lock flip with each key-down event; the
    // receiving thread sees the flip when it takes the key's message.
    bool Toggled(uint8_t vk) const { return keyState_[vk] & 1; }
    // A lock switched on or off for both the typing and the receiving thread.
    void SetToggled(uint8_t vk, bool on);

    void Clear();

private:
    void Record(const std::string& line);
    void InjectKey(uint8_t vk, uint8_t scan, uint32_t flags);
    void InjectChar(uint16_t ch, uint32_t flags);
    static void SetDown(bool (&down)[256], uint8_t vk, bool on);
    // A key-down's effect on the locks of one side (key state bytes).
    void FlipLocks(uint8_t (&state)[256], uint8_t vk, bool wasDown);
    void EnqueueInput(const TKeyMessage& msg);
    void EnqueuePosted(const TKeyMessage& msg);
    void HandleSentMessages();
    uint16_t LayoutKeyForChar(unsigned char ch, TKeyboardLayout layout) const;

    TKeyboardLayout ownLayout_ = kFakeUsLayout;
    std::map<uint32_t, TKeyboardLayout> threadLayouts_;
    std::map<void*, uint32_t> windowThreads_;
    void* foreground_ = nullptr;
    std::map<unsigned char, uint16_t> layoutOverride_;
    std::set<uint8_t> deadKeys_;
    bool recording_ = true;
    std::vector<TKeyRecord> events_;
    std::vector<size_t> sendInputCalls_;
    uint64_t keybdEventCalls_ = 0;
    size_t sendInputLimit_ = SIZE_MAX;
    std::vector<TMessageBoxRecord> boxes_;
    std::vector<std::string> trace_;
    std::deque<TKeyMessage> posted_;
    std::deque<TKeyMessage> input_;
    std::deque<TKeyMessage> sent_;
    std::vector<TKeyMessage> dispatched_;
    uint64_t eventCount_ = 0;
    bool down_[256] = {};
    // The key state as the receiving thread sees it: that of the key
    // messages taken from the queue so far.
    bool messageDown_[256] = {};
    uint16_t deadPending_ = 0;
    uint8_t keyState_[256] = {};
    // The locks as the receiving thread sees them.
    uint8_t messageToggles_[256] = {};
    bool capsOffByShift_ = false;
    bool imeComposes_ = false;
    std::u16string composition_;
};
