// Timer host on Windows: a hidden message-only window of the creating thread
// whose window timer 1 drives the callback. WM_TIMER is a low-priority
// message, handled by that thread's message loop between other work.

#include <windows.h>

#include <string>

#include "components/sysutils.h"
#include "timer_host.h"

namespace {

constexpr UINT_PTR kTimerId = 1;
const char kClassName[] = "SerWedgeProcessorTimer";

class WinTimerHost final : public TTimerHost {
public:
    explicit WinTimerHost(std::function<void()> onTick) : onTick_(std::move(onTick))
    {
        RegisterOnce();
        wnd_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), this);
        if (!wnd_) {
            // Without its window the timer would never expire: say so now.
            const DWORD error = GetLastError();
            throw Exception("Cannot create the processor timer window (error " +
                            std::to_string(error) + ")");
        }
    }
    WinTimerHost(const WinTimerHost&) = delete;
    WinTimerHost& operator=(const WinTimerHost&) = delete;
    ~WinTimerHost() override
    {
        if (wnd_) {
            KillTimer(wnd_, kTimerId);
            SetWindowLongPtrA(wnd_, GWLP_USERDATA, 0);
            DestroyWindow(wnd_);
        }
    }
    void Start(uint32_t milliseconds) override
    {
        if (wnd_) SetTimer(wnd_, kTimerId, milliseconds, nullptr);
    }
    void Kill() override
    {
        if (wnd_) KillTimer(wnd_, kTimerId);
    }

private:
    static void RegisterOnce()
    {
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = WndProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = kClassName;
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
    }

    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
            SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        } else if (msg == WM_TIMER && wp == kTimerId) {
            auto* self = reinterpret_cast<WinTimerHost*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
            if (self) {
                // Called from a copy: the callback may free this host.
                const std::function<void()> tick = self->onTick_;
                try {
                    tick();
                } catch (...) {
                    // Exceptions never cross the window procedure.
                }
            }
            return 0;
        }
        return DefWindowProcA(wnd, msg, wp, lp);
    }

    HWND wnd_ = nullptr;
    std::function<void()> onTick_;
};

} // namespace

std::unique_ptr<TTimerHost> MakeTimerHost(std::function<void()> onTick)
{
    return std::make_unique<WinTimerHost>(std::move(onTick));
}
