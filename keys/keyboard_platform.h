#pragma once
// The keyboard side of the system as the key string interpreter sees it:
// the user32 operations it calls, behind one interface, so that the
// interpreter is plain logic. keyboard_platform_win.cpp forwards each call
// to user32; tests and fuzzing use a recording fake with a US layout
// (fake_keyboard.h).

#include <cstdint>
#include <string>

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

// Flags of a keyboard event (KEYEVENTF_EXTENDEDKEY, KEYEVENTF_KEYUP).
inline constexpr uint32_t kKeyEventExtendedKey = 0x0001;
inline constexpr uint32_t kKeyEventKeyUp = 0x0002;

// The range of keyboard messages (WM_KEYFIRST to WM_KEYLAST).
inline constexpr uint32_t kKeyMessageFirst = 0x0100;
inline constexpr uint32_t kKeyMessageLast = 0x0108;

class TKeyboardPlatform {
public:
    virtual ~TKeyboardPlatform() = default;

    // keybd_event(virtual key, scan code, flags, extra information).
    virtual void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) = 0;
    // MapVirtualKeyA(code, map type): 0 = virtual key to scan code,
    // 2 = virtual key to character (bit 31 set for a dead key).
    virtual uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) = 0;
    // VkKeyScanA(character): the key and shift state, -1 when there is none.
    virtual int16_t VkKeyScanA(char ch) = 0;
    virtual int16_t GetKeyState(int vk) = 0;
    virtual bool GetKeyboardState(uint8_t (&state)[256]) = 0;
    virtual bool SetKeyboardState(const uint8_t (&state)[256]) = 0;
    // PeekMessageA(msg, no window, first, last, PM_REMOVE when remove).
    virtual bool PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove) = 0;
    virtual bool TranslateMessage(const TKeyMessage& msg) = 0;
    virtual intptr_t DispatchMessageA(const TKeyMessage& msg) = 0;
    // MessageBoxA(no owner, text, caption, MB_OK).
    virtual int MessageBoxA(const std::string& text, const std::string& caption) = 0;

    // For typing characters that have no key: SendInput with one keyboard
    // input whose flags are KEYEVENTF_UNICODE plus the given flags (0 or
    // kKeyEventKeyUp), the UTF-16 unit as scan code and no virtual key.
    virtual void SendUnicodeInput(uint16_t ch, uint32_t flags) = 0;
    // One character of the ANSI code page as UTF-16 (MultiByteToWideChar).
    virtual uint16_t AnsiCharToUnicode(char ch) = 0;
};

// The platform of this build: user32 in Windows builds, none (nullptr)
// elsewhere.
TKeyboardPlatform* DefaultKeyboardPlatform();
