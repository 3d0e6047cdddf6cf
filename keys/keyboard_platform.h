#pragma once
// The keyboard side of the system as the key string interpreter sees it:
// the user32 operations it calls, behind one interface, so that the
// interpreter is plain logic. keyboard_platform_win.cpp forwards each call
// to user32; tests and fuzzing use a recording fake with a US and a German
// layout (fake_keyboard.h).

#include <cstdint>
#include <string>
#include <vector>

// A thread message as PeekMessageA hands it over (the fields of MSG).
struct TKeyMessage {
    void* Window = nullptr;
    uint32_t Message = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    uint32_t Time = 0;
    int32_t PtX = 0;
    int32_t PtY = 0;
};

// Flags of a keyboard event (KEYEVENTF_EXTENDEDKEY, KEYEVENTF_KEYUP,
// KEYEVENTF_UNICODE).
inline constexpr uint32_t kKeyEventExtendedKey = 0x0001;
inline constexpr uint32_t kKeyEventKeyUp = 0x0002;
inline constexpr uint32_t kKeyEventUnicode = 0x0004;

// The range of keyboard messages (WM_KEYFIRST to WM_KEYLAST).
inline constexpr uint32_t kKeyMessageFirst = 0x0100;
inline constexpr uint32_t kKeyMessageLast = 0x0108;

// A keyboard layout handle (HKL).
using TKeyboardLayout = uintptr_t;

// One keyboard input of SendInput: a key (virtual key, scan code, flags) or,
// with kKeyEventUnicode, a UTF-16 unit in Scan and no virtual key.
struct TKeyInput {
    uint8_t Vk = 0;
    uint16_t Scan = 0;
    uint32_t Flags = 0;

    bool operator==(const TKeyInput&) const = default;
};

class TKeyboardPlatform {
public:
    virtual ~TKeyboardPlatform() = default;

    // keybd_event(virtual key, scan code, flags, extra information).
    virtual void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) = 0;
    // SendInput with these keyboard inputs, all in one call, so that no
    // other input can fall between them. Returns how many were inserted.
    virtual uint32_t SendInput(const std::vector<TKeyInput>& inputs) = 0;

    // The window that receives the keys, and its thread's layout: the
    // foreground window (nullptr when there is none), the thread that owns
    // a window (0 when the window is gone), and a thread's keyboard layout
    // (thread 0: the calling thread; 0 when it has none).
    virtual void* GetForegroundWindow() = 0;
    virtual uint32_t GetWindowThreadProcessId(void* window) = 0;
    virtual TKeyboardLayout GetKeyboardLayout(uint32_t threadId) = 0;
    // MapVirtualKeyExA(code, map type, layout): 0 = virtual key to scan
    // code, 2 = virtual key to character (bit 31 set for a dead key).
    virtual uint32_t MapVirtualKeyExA(uint32_t code, uint32_t mapType, TKeyboardLayout layout) = 0;
    // VkKeyScanExA(character, layout): the key and shift state, -1 when
    // there is none.
    virtual int16_t VkKeyScanExA(char ch, TKeyboardLayout layout) = 0;

    virtual int16_t GetKeyState(int vk) = 0;
    virtual bool GetKeyboardState(uint8_t (&state)[256]) = 0;
    virtual bool SetKeyboardState(const uint8_t (&state)[256]) = 0;
    // PeekMessageA(msg, no window, first, last, PM_REMOVE when remove).
    virtual bool PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove) = 0;
    virtual bool TranslateMessage(const TKeyMessage& msg) = 0;
    virtual intptr_t DispatchMessageA(const TKeyMessage& msg) = 0;
    // Lets the given time pass while the calling thread handles all of its
    // messages as they come (not only keyboard ones), so that its windows
    // stay responsive. Returns early when the thread is asked to quit; the
    // quit request stays queued for the thread's own loop.
    virtual void WaitHandlingMessages(uint32_t milliseconds) = 0;
    // MessageBoxA(no owner, text, caption, MB_OK).
    virtual int MessageBoxA(const std::string& text, const std::string& caption) = 0;

    // One character of the ANSI code page as UTF-16 (MultiByteToWideChar).
    virtual uint16_t AnsiCharToUnicode(char ch) = 0;
};

// The layout of the window that receives the keys: that of the thread
// owning the foreground window, or the calling thread's own when there is
// no foreground window (or its thread or layout cannot be had). A program
// in the background keeps the layout it started with; the user's layout
// switches reach only the threads of the window they work in.
TKeyboardLayout TargetKeyboardLayout(TKeyboardPlatform& platform);

// The platform of this build: user32 in Windows builds, none (nullptr)
// elsewhere.
TKeyboardPlatform* DefaultKeyboardPlatform();
