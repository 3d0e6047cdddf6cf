#include "app/delivery/typing_place.h"

std::optional<std::string> WhyPacketWaits(const TTypingPlace& place, const TTargetWindowRule& target)
{
    if (!place.UserDesktop) return kWaitingLocked;
    if (place.Ours) return kWaitingOwnWindow;
    if (!target.Matches(place.Facts)) return "Waiting for " + target.Text();
    if (place.KeptByOther) return kWaitingOtherInstance;
    return std::nullopt;
}

std::optional<std::string> WhyRestWaits(const TTypingPlace& place, const void* packetWindow)
{
    if (!place.UserDesktop) return kWaitingLocked;
    // A packet that began with no window in front has none to keep to.
    if (packetWindow && place.Window != packetWindow) return kWaitingPacketWindow;
    return std::nullopt;
}
