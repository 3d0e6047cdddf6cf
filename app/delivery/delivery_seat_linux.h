#pragma once
// The delivery's seat in the Linux program: received data waits in the
// link's receive queue, where keys go comes from the X11 place watch, the
// typing lock is an flock(2) on a file of the user's runtime folder that
// every instance of the user takes, a close request is SIGTERM or SIGINT
// having come, and the announcements go to the log. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "app/delivery/packet_delivery.h"

class TDeviceLink;
class TX11PlaceWatch;

class TLinuxDeliverySeat final : public TDeliverySeat {
public:
    using TAnnounce = std::function<void(const std::string& text, TDetailLevel level)>;

    // lockPath: the file of the typing lock.
    TLinuxDeliverySeat(TDeviceLink& link, TX11PlaceWatch& place, std::string lockPath, TAnnounce announce);

    void SetLink(TDeviceLink& link) { link_ = &link; }
    // The program is to end: what waits is not typed.
    void RequestClose() { closeRequested_ = true; }

    TDeliveryHoldPtr HoldReceivedData() override;
    TTypingPlace PlaceNow(bool withFacts) override;
    void* WindowInFront() override;
    bool WindowOpen(const void* window) override;
    void ShowWaiting(const std::string& why) override;
    TDeliveryHoldPtr HoldCommands() override;
    TDeliveryHoldPtr TakeTypingTurn(const std::function<void()>& abandoned) override;
    TDeliveryHoldPtr KeepWindow(const void* window) override;
    bool CloseRequested() override { return closeRequested_; }
    bool Ending() override { return closeRequested_; }
    void Announce(const std::string& text, TDetailLevel level) override;

private:
    TDeviceLink* link_;
    TX11PlaceWatch& place_;
    std::string lockPath_;
    TAnnounce announce_;
    bool closeRequested_ = false;
};
