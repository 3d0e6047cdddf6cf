#include "app/link/port_loss_notice.h"

std::string TPortLossNotice::Lost(const std::string& portName)
{
    lostPort_ = portName;
    return "Port " + portName + " lost";
}

std::string TPortLossNotice::Opened(const std::string& portName)
{
    if (lostPort_.empty()) return {};
    const bool same = lostPort_ == portName;
    lostPort_.clear();
    return same ? "Port " + portName + " opened again" : std::string();
}
