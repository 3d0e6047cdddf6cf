#include "app/delivery/delivery_seat_win.h"

#include <windows.h>

#include <optional>
#include <utility>

#include "app/delivery/instance_windows_win.h"
#include "app/delivery/typing_lock_win.h"
#include "app/delivery/typing_place_win.h"
#include "components/forms/form_win.h"
#include "components/core/device_link.h"
#include "components/ui/application_win.h"
#include "components/ui/tray_icon_win.h"

namespace {

// A hold of a component, kept for as long as the delivery's hold lives.
template <class THeld, class TOwner>
class THoldOf final : public TDeliveryHold {
public:
    explicit THoldOf(TOwner& owner) : held_(owner) {}

private:
    THeld held_;
};

class TTurn final : public TDeliveryHold {
public:
    explicit TTurn(TTypingLock::Held held) : held_(std::move(held)) {}

private:
    TTypingLock::Held held_;
};

class TKept final : public TDeliveryHold {
public:
    explicit TKept(HWND window) : keep_(window) {}

private:
    TWindowKeep keep_;
};

// While the typing lock is another instance's, it is tried again this
// often; other waits look again twice a second.
constexpr unsigned kTurnRecheckMs = 20;
constexpr unsigned kPlaceRecheckMs = 500;

} // namespace

TWindowDeliverySeat::TWindowDeliverySeat(TForm& window, TDeviceLink& link, TTrayIcon& tray,
                                         TAnnounce announce)
    : window_(window), link_(&link), tray_(tray), announce_(std::move(announce)),
      mark_(std::make_unique<TInstanceMark>()), typingLock_(std::make_unique<TTypingLock>()),
      placeWatch_(std::make_unique<TTypingPlaceWatch>([this] {
          if (OnPlaceChanged) OnPlaceChanged();
      }))
{
}

TWindowDeliverySeat::~TWindowDeliverySeat() = default;

TDeliveryHoldPtr TWindowDeliverySeat::HoldReceivedData()
{
    return std::make_unique<THoldOf<TDeviceLink::ReceiveHold, TDeviceLink>>(*link_);
}

TDeliveryHoldPtr TWindowDeliverySeat::HoldCommands()
{
    return std::make_unique<THoldOf<TTrayIcon::MouseHold, TTrayIcon>>(tray_);
}

TDeliveryHoldPtr TWindowDeliverySeat::TakeTypingTurn(const std::function<void()>& abandoned)
{
    typingLock_->OnAbandoned = abandoned;
    std::optional<TTypingLock::Held> held = typingLock_->TryHold();
    if (!held) return nullptr;
    return std::make_unique<TTurn>(std::move(*held));
}

TDeliveryHoldPtr TWindowDeliverySeat::KeepWindow(const void* window)
{
    return std::make_unique<TKept>(static_cast<HWND>(const_cast<void*>(window)));
}

bool TWindowDeliverySeat::CloseRequested()
{
    if (Ending()) return true;
    // Nothing posted waits (the usual case, WM_QUIT included): no close
    // either. Asked first because a look that finds nothing costs far more
    // (under Wine, a millisecond or more before every packet's keys).
    if (!(HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE)) return false;
    MSG msg;
    if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return true;
    // Closing the visible window only hides it.
    return !window_.Visible() && PeekMessageA(&msg, window_.Handle(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE);
}

bool TWindowDeliverySeat::Ending()
{
    return Application->Terminated();
}

void TWindowDeliverySeat::Announce(const std::string& text, TDetailLevel level)
{
    announce_(text, level);
}

TTypingPlace TWindowDeliverySeat::PlaceNow(bool withFacts)
{
    TTypingPlace place = placeWatch_->Now(withFacts);
    if (place.UserDesktop && !place.Ours) place.KeptByOther = WindowKept(static_cast<HWND>(place.Window));
    return place;
}

void* TWindowDeliverySeat::WindowInFront()
{
    return TTypingPlaceWatch::WindowInFront();
}

bool TWindowDeliverySeat::WindowOpen(const void* window)
{
    return TTypingPlaceWatch::WindowOpen(window);
}

void TWindowDeliverySeat::ShowWaiting(const std::string& why)
{
    placeWatch_->RecheckWhileWaiting(why.empty()                    ? 0
                                     : why == kWaitingOtherInstance ? kTurnRecheckMs
                                                                    : kPlaceRecheckMs);
    if (OnWaiting) OnWaiting(why);
}
