/*
 * Gives a hidden window with a closed port its chances to reconnect. The window is subclassed, and
 * the port's events, the window's showing and hiding, device changes and the timer's own expiry
 * all end in Update, which looks at both states afresh and arms or stops the timer. Exceptions
 * from the handlers are caught inside the window procedure, because they must not pass through the
 * system's code that called it.
 */
#include "app/reconnect_timer_win.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>

#include "components/core/exception_handler.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x5257;

} // namespace

TReconnectTimer::TReconnectTimer(TComponent* owner, HWND window, TSerialPort* port)
    : TComponent(owner), window_(window), port_(port)
{
    // Without the subclass no message would arrive here, so the window is given up: Wanted then
    // stays false and no timer is armed.
    if (window_ && !SetWindowSubclass(window_, WindowProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        window_ = nullptr;
    if (port_) {
        // Asks to be told when the port is destroyed; Notification then clears the pointer.
        port_->FreeNotification(this);
        port_->RegisterMediumEvent(this);
    }
}

TReconnectTimer::~TReconnectTimer()
{
    SendFreeNotifications();
    if (port_) port_->UnregisterMediumEvent(this);
    port_ = nullptr;
    Detach();
}

bool TReconnectTimer::Wanted() const
{
    return window_ && port_ && !port_->Active() && !IsWindowVisible(window_);
}

void TReconnectTimer::Update()
{
    if (!Wanted() || !Wait) {
        Stop();
        return;
    }
    // The upper limit leaves room for the margin, so the sum cannot overflow or pass the system's
    // maximum. A Wait of 5001 gives a timer of 5033 ms, and a Wait of 0 one of 32 ms.
    const uint32_t wait = std::min<uint32_t>(Wait(), USER_TIMER_MAXIMUM - kTickMarginMs);
    const UINT interval = std::max<UINT>(wait + kTickMarginMs, USER_TIMER_MINIMUM);
    // Arming it again replaces the earlier expiry.
    running_ = SetTimer(window_, kTimerId, interval, nullptr) != 0;
}

void TReconnectTimer::Stop()
{
    if (!running_) return;
    if (window_) KillTimer(window_, kTimerId);
    running_ = false;
}

void TReconnectTimer::Detach()
{
    Stop();
    if (window_) RemoveWindowSubclass(window_, WindowProc, kSubclassId);
    // With the handle cleared, a second call does nothing: the window's destruction and the
    // destructor may both come here.
    window_ = nullptr;
}

void TReconnectTimer::MediumEvent(TObject* sender, int kind)
{
    if (sender == port_ && (kind == mekOpened || kind == mekClosed)) Update();
}

void TReconnectTimer::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == port_) {
        // The destructor must not unregister from a port that is gone.
        port_ = nullptr;
        Stop();
    }
}

LRESULT CALLBACK TReconnectTimer::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                             DWORD_PTR data)
{
    auto* self = reinterpret_cast<TReconnectTimer*>(data);
    switch (msg) {
    case WM_TIMER:
        // Other timers of the window go on to its own procedure.
        if (wp != kTimerId) break;
        try {
            // The states are checked again, because KillTimer does not take back a WM_TIMER that
            // is already in the queue.
            if (self->Wanted() && self->OnTimer) self->OnTimer(self);
            // Called after the handler, so that the new wait counts from the try just made. If the
            // handler throws, this is passed over and the timer repeats at its old interval.
            self->Update();
        } catch (...) {
            HandleCurrentException();
        }
        return 0;
    case WM_DEVICECHANGE:
        if (wp == DBT_DEVICEARRIVAL || wp == DBT_DEVNODES_CHANGED) {
            try {
                if (self->Wanted() && self->OnDeviceArrival) self->OnDeviceArrival(self);
                self->Update();
            } catch (...) {
                HandleCurrentException();
            }
        }
        // The message is only observed: the window's own procedure gets it too.
        break;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
        if (!pos || !(pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) break;
        // The window has been shown or hidden once the window procedure is done.
        const LRESULT result = DefSubclassProc(wnd, msg, wp, lp);
        try {
            self->Update();
        } catch (...) {
            HandleCurrentException();
        }
        return result;
    }
    // The subclass has to be removed before the window is gone; the message itself still goes on.
    case WM_NCDESTROY: self->Detach(); break;
    default: break;
    }
    return DefSubclassProc(wnd, msg, wp, lp);
}
