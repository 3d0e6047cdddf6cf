/*
 * Remembers what has been told, so that a repeated refusal yields an empty text.
 */
#include "app/link/network_notices.h"

std::string TNetworkNotices::Refused(const std::string& name, const std::string& words)
{
    // Only the latest refused name is kept: a refusal by another device is told and takes its
    // place.
    if (refused_ == name) return {};
    refused_ = name;
    if (!words.empty()) return "Connection to " + name + " refused: " + words;
    return name + " refused the connection (busy or closed)";
}

void TNetworkNotices::Opened(const std::string& name)
{
    if (refused_ == name) refused_.clear();
}

std::string TNetworkNotices::LineSettingsRefused(const std::string& name)
{
    if (!noLineSettings_.insert(name).second) return {};
    return name + " does not take line settings (RFC 2217 refused)";
}
