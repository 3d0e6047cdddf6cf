#pragma once
// The keyboard side of the system as the key string interpreter sees it:
// the user32 operations for key events, layouts and key state, behind one
// interface, so that the interpreter is plain logic. The thread's message
// pump and the message boxes have interfaces of their own (message_pump.h,
// message_boxes.h); typing_platform.h puts the three together.
// typing_platform_win.cpp forwards each call to user32; tests and fuzzing
// use a recording fake with a US and a German layout (tools/testsupport/keys/fake_keyboard.h).

#include <cstddef>
#include <cstdint>
#include <vector>

// Flags of a keyboard event (KEYEVENTF_EXTENDEDKEY, KEYEVENTF_KEYUP,
// KEYEVENTF_UNICODE).
inline constexpr uint32_t kKeyEventExtendedKey = 0x0001;
inline constexpr uint32_t kKeyEventKeyUp = 0x0002;
inline constexpr uint32_t kKeyEventUnicode = 0x0004;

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
    // VkKeyScanExW(character, layout): the key and shift state of a UTF-16
    // character, -1 when there is none.
    virtual int16_t VkKeyScanExW(char16_t ch, TKeyboardLayout layout) = 0;

    // ToUnicodeEx(virtual key, scan code, key-state array, buffer, flags,
    // layout): the characters that the key makes with that key state; -1
    // for a dead key. Flag 0x4 asks that the layout's waiting accent stay
    // as it is.
    virtual int ToUnicodeEx(uint32_t vk, uint32_t scan, const uint8_t (&state)[256], char16_t* buffer,
                            int size, uint32_t flags, TKeyboardLayout layout) = 0;

    // GetKeyState: bit 15 down, bit 0 toggled (Caps Lock on). GetAsyncKeyState:
    // bit 15 down now, whoever pressed it (the user's hand included).
    virtual int16_t GetKeyState(int vk) = 0;
    virtual int16_t GetAsyncKeyState(int vk) = 0;
    // Whether Caps Lock goes off by Shift rather than by a second press
    // (the user's "press Shift to turn off Caps Lock").
    virtual bool CapsLockOffByShift() = 0;
    virtual bool GetKeyboardState(uint8_t (&state)[256]) = 0;
    virtual bool SetKeyboardState(const uint8_t (&state)[256]) = 0;

    // Whether the input method of the window that receives the keys (the
    // foreground window's thread) is open in a mode that composes: a
    // Japanese, Chinese or Korean one in its native or full-width mode,
    // where letters typed as keys go into its composition and Enter only
    // commits it. A platform without input methods has none.
    virtual bool InputMethodComposes() { return false; }

    // Characters that the system could not type since the last call (a
    // keyboard that types each character by a key of the layout, and had
    // none left for one); 0 where every character can be sent.
    virtual size_t TakeCharactersWithoutKey() { return 0; }
};

// The layout of the window that receives the keys: that of the thread
// owning the foreground window, or the calling thread's own when there is
// no foreground window (or its thread or layout cannot be had). A program
// in the background keeps the layout it started with; the user's layout
// switches reach only the threads of the window they work in.
TKeyboardLayout TargetKeyboardLayout(TKeyboardPlatform& platform);
