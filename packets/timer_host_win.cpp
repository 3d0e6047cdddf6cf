// Timer host on Windows: a hidden message-only window of the creating thread
// whose window timer 1 drives the callback. WM_TIMER is a low-priority
// message, handled by that thread's message loop between other work.

#include <windows.h>

#include <string>

#include "components/core/hidden_window_win.h"
#include "components/core/sysutils.h"
#include "timer_host.h"

namespace {

constexpr UINT_PTR kTimerId = 1;
const char kClassName[] = "SerWedgeProcessorTimer";

class WinTimerHost final : public TTimerHost {
public:
    explicit WinTimerHost(std::function<void()> onTick) : onTick_(std::move(onTick))
    {
        window_ = THiddenWindow(kClassName, WndProc, this);
        if (!window_.Handle()) {
            // Without its window the timer would never expire: say so now.
            const DWORD error = GetLastError();
            throw Exception("Cannot create the processor timer window (error " + std::to_string(error) + ")");
        }
    }
    WinTimerHost(const WinTimerHost&) = delete;
    WinTimerHost& operator=(const WinTimerHost&) = delete;
    ~WinTimerHost() override
    {
        if (window_.Handle()) KillTimer(window_.Handle(), kTimerId);
    }
    void Start(uint32_t milliseconds) override
    {
        if (window_.Handle()) SetTimer(window_.Handle(), kTimerId, milliseconds, nullptr);
    }
    void Kill() override
    {
        if (window_.Handle()) KillTimer(window_.Handle(), kTimerId);
    }

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_TIMER && wp == kTimerId) {
            auto* self = WindowOwner<WinTimerHost>(wnd);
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

    THiddenWindow window_;
    std::function<void()> onTick_;
};

} // namespace

std::unique_ptr<TTimerHost> MakeTimerHost(std::function<void()> onTick)
{
    return std::make_unique<WinTimerHost>(std::move(onTick));
}
