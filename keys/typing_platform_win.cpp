// The typing platform of Windows builds: each operation is the user32 (or
// kernel32) call of the same name, or a short loop of such calls.

#include <windows.h>

#include <imm.h>

#include <vector>

#include "keys/typing_platform.h"

namespace {

// How long the target's input method may take to tell its state.
constexpr UINT kImeAnswerMs = 200;
// WM_IME_CONTROL's requests (IMC_GETCONVERSIONMODE, IMC_GETOPENSTATUS),
// which MinGW's imm.h lacks.
constexpr WPARAM kImcGetConversionMode = 0x0001;
constexpr WPARAM kImcGetOpenStatus = 0x0005;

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

// Painting messages handled at one wake of a pause: a window whose painting
// never validates it cannot keep the pause busy.
constexpr int kPaintsPerWake = 64;

class TWin32TypingPlatform final : public TKeyboardPlatform, public TMessagePump, public TMessageBoxes {
public:
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override
    {
        ::keybd_event(vk, scan, flags, extraInfo);
    }
    uint32_t SendInput(const std::vector<TKeyInput>& inputs) override
    {
        if (inputs.empty()) return 0;
        std::vector<INPUT> batch(inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i) {
            batch[i].type = INPUT_KEYBOARD;
            batch[i].ki.wVk = inputs[i].Vk;
            batch[i].ki.wScan = inputs[i].Scan;
            batch[i].ki.dwFlags = inputs[i].Flags;
        }
        return ::SendInput(static_cast<UINT>(batch.size()), batch.data(), sizeof(INPUT));
    }
    void* GetForegroundWindow() override { return ::GetForegroundWindow(); }
    uint32_t GetWindowThreadProcessId(void* window) override
    {
        return ::GetWindowThreadProcessId(static_cast<HWND>(window), nullptr);
    }
    TKeyboardLayout GetKeyboardLayout(uint32_t threadId) override
    {
        return reinterpret_cast<TKeyboardLayout>(::GetKeyboardLayout(threadId));
    }
    uint32_t MapVirtualKeyExA(uint32_t code, uint32_t mapType, TKeyboardLayout layout) override
    {
        return ::MapVirtualKeyExA(code, mapType, reinterpret_cast<HKL>(layout));
    }
    int16_t VkKeyScanExW(char16_t ch, TKeyboardLayout layout) override
    {
        return ::VkKeyScanExW(static_cast<WCHAR>(ch), reinterpret_cast<HKL>(layout));
    }
    int ToUnicodeEx(uint32_t vk, uint32_t scan, const uint8_t (&state)[256], char16_t* buffer, int size,
                    uint32_t flags, TKeyboardLayout layout) override
    {
        BYTE copy[256];
        for (int i = 0; i < 256; ++i) copy[i] = state[i];
        return ::ToUnicodeEx(vk, scan, copy, reinterpret_cast<LPWSTR>(buffer), size, flags,
                             reinterpret_cast<HKL>(layout));
    }
    int16_t GetKeyState(int vk) override { return ::GetKeyState(vk); }
    int16_t GetAsyncKeyState(int vk) override { return ::GetAsyncKeyState(vk); }
    bool CapsLockOffByShift() override
    {
        // "Attributes" of the user's keyboard settings: KLF_SHIFTLOCK.
        DWORD attributes = 0;
        DWORD size = sizeof attributes;
        if (::RegGetValueA(HKEY_CURRENT_USER, "Keyboard Layout", "Attributes", RRF_RT_REG_DWORD, nullptr,
                           &attributes, &size) != ERROR_SUCCESS)
            return false;
        return attributes & KLF_SHIFTLOCK;
    }
    bool GetKeyboardState(uint8_t (&state)[256]) override { return ::GetKeyboardState(state) != FALSE; }
    bool SetKeyboardState(const uint8_t (&state)[256]) override
    {
        BYTE copy[256];
        for (int i = 0; i < 256; ++i) copy[i] = state[i];
        return ::SetKeyboardState(copy) != FALSE;
    }
    bool InputMethodComposes() override
    {
        // The input method of another program's window is asked through its
        // thread's default IME window (WM_IME_CONTROL), as the documentation
        // of that message describes; a window that does not answer at once
        // is taken to have none.
        HWND front = ::GetForegroundWindow();
        if (!front) return false;
        // Only the Chinese, Japanese and Korean layouts have such input
        // methods: no other target's thread is asked.
        const LANGID language = LOWORD(
            reinterpret_cast<uintptr_t>(::GetKeyboardLayout(::GetWindowThreadProcessId(front, nullptr))));
        const WORD primary = PRIMARYLANGID(language);
        if (primary != LANG_CHINESE && primary != LANG_JAPANESE && primary != LANG_KOREAN) return false;
        HWND ime = ::ImmGetDefaultIMEWnd(front);
        if (!ime) return false;
        DWORD_PTR open = 0;
        DWORD_PTR mode = 0;
        if (!::SendMessageTimeoutW(ime, WM_IME_CONTROL, kImcGetOpenStatus, 0, SMTO_ABORTIFHUNG, kImeAnswerMs,
                                   &open) ||
            !open)
            return false;
        if (!::SendMessageTimeoutW(ime, WM_IME_CONTROL, kImcGetConversionMode, 0, SMTO_ABORTIFHUNG,
                                   kImeAnswerMs, &mode))
            return false;
        return (mode & (IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE)) != 0;
    }
    bool PeekMessageA(TKeyMessage& m, uint32_t first, uint32_t last, bool remove) override
    {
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
    void Pause(uint32_t milliseconds) override
    {
        const DWORD start = ::GetTickCount();
        for (;;) {
            // Sent messages are handled by PeekMessage itself; with only
            // PM_QS_SENDMESSAGE it takes nothing from the queue.
            MSG msg;
            ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            for (int i = 0; i < kPaintsPerWake; ++i) {
                if (!::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT)) break;
                ::DispatchMessageA(&msg);
            }
            const DWORD elapsed = ::GetTickCount() - start;
            if (elapsed >= milliseconds) return;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_SENDMESSAGE | QS_PAINT);
        }
    }
    int MessageBoxA(const std::string& text, const std::string& caption) override
    {
        return ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
    }
};

} // namespace

std::optional<TTypingPlatform> DefaultTypingPlatform()
{
    static TWin32TypingPlatform platform;
    return TTypingPlatform(platform);
}
