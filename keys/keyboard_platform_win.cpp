// The keyboard platform of Windows builds: each operation is the user32
// (or kernel32) call of the same name.

#include <windows.h>

#include "keys/keyboard_platform.h"

namespace {

// Rebuilds the MSG that PeekMessageA below took apart, so that TranslateMessage and
// DispatchMessageA hand user32 the same fields again.
MSG ToMsg(const TKeyMessage& m)
{
    MSG msg{};
    msg.hwnd = static_cast<HWND>(m.Window);
    msg.message = m.Message;
    msg.wParam = m.WParam;
    msg.lParam = m.LParam;
    msg.time = m.Time;
    msg.pt.x = m.PtX;
    msg.pt.y = m.PtY;
    return msg;
}

class TWin32KeyboardPlatform final : public TKeyboardPlatform {
public:
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override
    {
        ::keybd_event(vk, scan, flags, extraInfo);
    }
    uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) override { return ::MapVirtualKeyA(code, mapType); }
    int16_t VkKeyScanA(char ch) override { return ::VkKeyScanA(ch); }
    int16_t GetKeyState(int vk) override { return ::GetKeyState(vk); }
    bool GetKeyboardState(uint8_t (&state)[256]) override { return ::GetKeyboardState(state) != FALSE; }
    bool SetKeyboardState(const uint8_t (&state)[256]) override
    {
        // The Windows call takes a pointer to writable bytes, so the const table goes through a
        // local copy.
        BYTE copy[256];
        for (int i = 0; i < 256; ++i) copy[i] = state[i];
        return ::SetKeyboardState(copy) != FALSE;
    }
    bool PeekMessageA(TKeyMessage& m, uint32_t first, uint32_t last, bool remove) override
    {
        // The null window asks for messages of any window of the calling thread. When nothing
        // waits, m keeps its old contents.
        MSG msg{};
        if (!::PeekMessageA(&msg, nullptr, first, last, remove ? PM_REMOVE : PM_NOREMOVE)) return false;
        m.Window = msg.hwnd;
        m.Message = msg.message;
        m.WParam = msg.wParam;
        m.LParam = msg.lParam;
        m.Time = msg.time;
        m.PtX = msg.pt.x;
        m.PtY = msg.pt.y;
        return true;
    }
    bool TranslateMessage(const TKeyMessage& m) override
    {
        const MSG msg = ToMsg(m);
        return ::TranslateMessage(&msg) != FALSE;
    }
    intptr_t DispatchMessageA(const TKeyMessage& m) override
    {
        const MSG msg = ToMsg(m);
        return ::DispatchMessageA(&msg);
    }
    int MessageBoxA(const std::string& text, const std::string& caption) override
    {
        return ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
    }
    void SendUnicodeInput(uint16_t ch, uint32_t flags) override
    {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        // With KEYEVENTF_UNICODE the virtual key has to be 0 and the scan field carries one UTF-16
        // unit, so a character beyond U+FFFF takes two calls.
        input.ki.wVk = 0;
        input.ki.wScan = ch;
        input.ki.dwFlags = KEYEVENTF_UNICODE | flags;
        ::SendInput(1, &input, sizeof input);
    }
    uint16_t AnsiCharToUnicode(char ch) override
    {
        wchar_t wide = 0;
        // When the conversion fails, the byte's own value stands in. The cast to unsigned char
        // stops sign extension: byte 0xE9 gives 0x00E9, not 0xFFE9.
        if (::MultiByteToWideChar(CP_ACP, 0, &ch, 1, &wide, 1) != 1) return static_cast<unsigned char>(ch);
        return static_cast<uint16_t>(wide);
    }
};

} // namespace

TKeyboardPlatform* DefaultKeyboardPlatform()
{
    // Built on the first call and kept until the program ends; callers share this one object and
    // must not delete it.
    static TWin32KeyboardPlatform platform;
    return &platform;
}
