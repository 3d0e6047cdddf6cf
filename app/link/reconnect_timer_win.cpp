/*
 * Drives reconnection from a subclass of the program's window, using a timer and the system's
 * device notices. The timer runs only while the window is hidden and the link is closed with no
 * open pending; Wanted holds that rule. Link events, showing or hiding the window and handled
 * notices all lead to Update, which arms the timer for the time the Wait callback gives, or stops
 * it. While Busy answers true, device notices are put off by posting messages back to the window.
 */
#include "app/link/reconnect_timer_win.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "components/core/exception_handler.h"
#include "components/core/window_messages_win.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x5257;

// The port that a device notice names (DEV_BROADCAST_PORT), in whichever of
// its two forms it came (ANSI or UTF-16); empty for any other device.
std::string NoticePortName(LPARAM lp)
{
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lp);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_PORT) return {};
    constexpr size_t kNameOffset = offsetof(DEV_BROADCAST_PORT_A, dbcp_name);
    constexpr size_t kMaxNameBytes = 512; // far more than any port name
    // dbch_size covers the whole notice, so one that ends at the name's offset carries no name.
    if (header->dbch_size <= kNameOffset) return {};
    // Bounds both loops below, so a name without its closing zero is not read past the notice.
    const size_t room = std::min<size_t>(header->dbch_size - kNameOffset, kMaxNameBytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(header) + kNameOffset;
    std::string name;
    // A port name begins with a letter, so in UTF-16 its second byte is 0.
    if (room >= 2 && bytes[0] != 0 && bytes[1] == 0) {
        // Low byte first: the bytes 43 00 give 0x43, "C". An odd byte at the end is left out.
        for (size_t i = 0; i + 1 < room; i += 2) {
            const unsigned code = bytes[i] | bytes[i + 1] << 8;
            if (code == 0) break;
            name.push_back(code < 0x80 ? static_cast<char>(code) : '?');
        }
    } else {
        for (size_t i = 0; i < room && bytes[i] != 0; ++i) name.push_back(static_cast<char>(bytes[i]));
    }
    return name;
}

} // namespace

TReconnectTimer::TReconnectTimer(TComponent* owner, HWND window, TDeviceLink* link)
    : TComponent(owner), window_(window), link_(link)
{
    // Without the subclass neither timer messages nor notices would arrive here, so the window is
    // given up and Wanted stays false.
    if (window_ && !SetWindowSubclass(window_, WindowProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        window_ = nullptr;
    if (link_) {
        link_->FreeNotification(this);
        link_->RegisterMediumEvent(this);
    }
}

TReconnectTimer::~TReconnectTimer()
{
    SendFreeNotifications();
    // Done before the rest is taken down, so that no link event reaches an object on its way out.
    if (link_) link_->UnregisterMediumEvent(this);
    link_ = nullptr;
    // The subclass holds a plain pointer to this object and must go before the object does.
    Detach();
}

void TReconnectTimer::SetLink(TDeviceLink* link)
{
    if (link != link_) {
        if (link_) link_->UnregisterMediumEvent(this);
        link_ = link;
        if (link_) {
            link_->FreeNotification(this);
            link_->RegisterMediumEvent(this);
        }
    }
    Update();
}

bool TReconnectTimer::Wanted() const
{
    // While an open is pending nothing polls: its end (OnOpenDone) calls
    // Update again.
    return window_ && link_ && !link_->Active() && !link_->Opening() && !IsWindowVisible(window_);
}

void TReconnectTimer::Update()
{
    if (!Wanted() || !Wait) {
        Stop();
        return;
    }
    // The cap leaves room for the margin added next, so the sum stays within USER_TIMER_MAXIMUM.
    const uint32_t wait = std::min<uint32_t>(Wait(), USER_TIMER_MAXIMUM - kTickMarginMs);
    // The margin puts the expiry after the wait's end, not on its edge. Even a wait of 0 goes
    // through the timer, after at least USER_TIMER_MINIMUM.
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
    // Needs window_ for KillTimer, so it comes before the pointer is cleared.
    Stop();
    if (window_) RemoveWindowSubclass(window_, WindowProc, kSubclassId);
    // Makes a second call harmless: the window's WM_NCDESTROY may come first and the destructor
    // later.
    window_ = nullptr;
}

void TReconnectTimer::MediumEvent(TObject* sender, int kind)
{
    if (sender == link_ && (kind == mekOpened || kind == mekClosed)) Update();
}

void TReconnectTimer::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // A link that SetLink has since replaced may still send its notice; the comparison ignores it.
    if (operation == TOperation::opRemove && component == link_) {
        link_ = nullptr;
        Stop();
    }
}

LRESULT CALLBACK TReconnectTimer::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                             DWORD_PTR data)
{
    auto* self = reinterpret_cast<TReconnectTimer*>(data);
    switch (msg) {
    case WM_TIMER:
        // The window's other timers go on to its own procedure.
        if (wp != kTimerId) break;
        // An exception must not leave a window procedure through the system's code that called it.
        try {
            // Asked again, because a WM_TIMER already in the queue still arrives after KillTimer.
            if (self->Wanted() && self->OnTimer) self->OnTimer(self);
            // A system timer repeats at its old interval, so it is armed afresh with the new wait
            // or stopped.
            self->Update();
        } catch (...) {
            HandleCurrentException();
        }
        return 0;
    case WM_DEVICECHANGE:
        if (wp == DBT_DEVICEREMOVECOMPLETE) {
            // The notice behind lp lasts only for this message, so the name is copied out before
            // anything is put off.
            std::string name = NoticePortName(lp);
            if (self->Busy && self->Busy()) {
                // The posted message carries no name; names wait here in order, with one message
                // posted for each.
                self->removals_.push_back(std::move(name));
                PostMessageA(wnd, kPortRemovedMessage, 0, 0);
            } else {
                self->DeviceRemoved(name);
            }
        }
        if (wp == DBT_DEVICEARRIVAL || wp == DBT_DEVNODES_CHANGED) {
            if (self->Busy && self->Busy())
                PostMessageA(wnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
            else
                self->DevicesChanged();
        }
        break;
    case kPortRemovedMessage:
        // Still busy: the message goes to the back of the queue and the names stay as they are.
        if (self->Busy && self->Busy()) {
            PostMessageA(wnd, msg, wp, lp);
            return 0;
        }
        if (!self->removals_.empty()) {
            // Taken off the queue before it is handled, so a handler that runs a message loop does
            // not meet the same name again.
            const std::string name = std::move(self->removals_.front());
            self->removals_.pop_front();
            self->DeviceRemoved(name);
        }
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
        // Mere moves, resizes and changes of order carry neither flag and leave the timer alone.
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
    // The last message a window gets: the timer and the subclass go here, and the message is still
    // passed on.
    case WM_NCDESTROY: self->Detach(); break;
    default: break;
    }
    return DefSubclassProc(wnd, msg, wp, lp);
}

// Handlers of device notices: their failures go to the error box, and the
// notice goes on to the window.
void TReconnectTimer::DeviceRemoved(const std::string& name)
{
    try {
        // A notice without a port name, or for another port, leaves the link alone but still
        // reaches OnDevicesChanged.
        if (link_ && link_->Active() && !name.empty() && link_->UsesDevice(name)) link_->DeviceRemoved();
        if (OnDevicesChanged) OnDevicesChanged(this);
        Update();
    } catch (...) {
        HandleCurrentException();
    }
}

void TReconnectTimer::DevicesChanged()
{
    try {
        if (OnDevicesChanged) OnDevicesChanged(this);
        // Wanted is asked only after OnDevicesChanged has run, since that handler may have changed
        // the link's state.
        if (Wanted() && OnDeviceArrival) OnDeviceArrival(this);
        Update();
    } catch (...) {
        HandleCurrentException();
    }
}
