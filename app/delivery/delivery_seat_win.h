#pragma once
// The delivery's seat in the main window: received data waits in the
// link's receive queue, the tray icon's mouse messages wait, the
// typing lock is the logon's named mutex (typing_lock_win.h), the process
// carries the mark of a SerWedge and windows are kept by named mutexes
// (instance_windows_win.h), and a close request is one waiting in the
// thread's queue. Windows only; main thread.

#include <functional>
#include <memory>
#include <string>

#include "app/delivery/packet_delivery.h"

class TForm;
class TDeviceLink;
class TTrayIcon;
class TInstanceMark;
class TTypingLock;
class TTypingPlaceWatch;

class TWindowDeliverySeat final : public TDeliverySeat {
public:
    using TAnnounce = std::function<void(const std::string& text, TDetailLevel level)>;

    TWindowDeliverySeat(TForm& window, TDeviceLink& link, TTrayIcon& tray, TAnnounce announce);
    ~TWindowDeliverySeat() override;

    TDeliveryHoldPtr HoldReceivedData() override;
    TDeliveryHoldPtr HoldCommands() override;
    TDeliveryHoldPtr TakeTypingTurn(const std::function<void()>& abandoned) override;
    TDeliveryHoldPtr KeepWindow(const void* window) override;
    bool CloseRequested() override;
    bool Ending() override;
    void Announce(const std::string& text, TDetailLevel level) override;
    // The window switched links (a COM port, a network device): received
    // data is held on link from now on.
    void SetLink(TDeviceLink& link) { link_ = &link; }
    TTypingPlace PlaceNow(bool withFacts) override;
    void* WindowInFront() override;
    bool WindowOpen(const void* window) override;
    void ShowWaiting(const std::string& why) override;

    // The window in front or the session's lock changed (the owner lets
    // waiting packets go: TPacketDelivery::Resume).
    std::function<void()> OnPlaceChanged;
    // What received data waits for, for the tray icon's tooltip; empty when
    // nothing waits any more.
    std::function<void(const std::string& why)> OnWaiting;

private:
    TForm& window_;
    TDeviceLink* link_;
    TTrayIcon& tray_;
    TAnnounce announce_;
    std::unique_ptr<TInstanceMark> mark_;
    std::unique_ptr<TTypingLock> typingLock_;
    std::unique_ptr<TTypingPlaceWatch> placeWatch_;
};
