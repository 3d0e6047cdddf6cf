#pragma once
// Where keys would go now, and why received data waits instead of being
// typed there: never into a window of any SerWedge (this instance's, or
// another profile's or build's), only on the user's own desktop of an
// unlocked session, only into a window that the profile's TargetWindow rule
// matches, not into a window where another instance's packet stands still,
// and a packet's rest only into the window that got its first key.

#include <optional>
#include <string>

#include "app/settings/target_window.h"

struct TTypingPlace {
    // False while the session is locked, or the input desktop is another
    // than the user's (the secure desktop of a UAC prompt, the
    // Ctrl+Alt+Del screen, a password screen saver).
    bool UserDesktop = true;
    // The window in front (null: none), whether it belongs to a SerWedge
    // (this instance or another), and what a target rule sees of it.
    void* Window = nullptr;
    bool Ours = false;
    TWindowFacts Facts;
    // Another instance's packet stands still in the window, waiting to go
    // on there.
    bool KeptByOther = false;
};

inline constexpr char kWaitingLocked[] = "Waiting: the workstation is locked";
inline constexpr char kWaitingOwnWindow[] = "Waiting: a SerWedge window is in front";
inline constexpr char kWaitingPacketWindow[] = "Waiting for the window of the packet being typed";
inline constexpr char kWaitingOtherInstance[] = "Waiting: another SerWedge is typing";

// Why a packet must not start now (the tooltip's and the log's line);
// nullopt when it may.
std::optional<std::string> WhyPacketWaits(const TTypingPlace& place, const TTargetWindowRule& target);
// Why the rest of a packet whose first key went to packetWindow must not go
// on now; nullopt when it may.
std::optional<std::string> WhyRestWaits(const TTypingPlace& place, const void* packetWindow);
