/*
 * Keeps the name of the last lost link until the next opening, which is told only when the names
 * match.
 */
#include "app/link/port_loss_notice.h"

std::string TPortLossNotice::Lost(const std::string& name, bool network)
{
    lostPort_ = name;
    return (network ? "Connection to " : "Port ") + name + " lost";
}

std::string TPortLossNotice::Opened(const std::string& name, bool network)
{
    if (lostPort_.empty()) return {};
    // Compared first, because the next line wipes the name.
    const bool same = lostPort_ == name;
    lostPort_.clear();
    return same ? (network ? "Connection to " : "Port ") + name + " opened again" : std::string();
}
