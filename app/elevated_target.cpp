/*
 * Tells, once per remembered window, that the window in front has a higher integrity level than
 * this process.
 */
#include "elevated_target.h"

#include <algorithm>

bool TElevatedTargetCheck::ReportDue()
{
    void* window = system_.ForegroundWindow();
    if (!window) return false;
    if (!ownLevel_) ownLevel_ = system_.OwnIntegrityLevel(); // ours never changes
    if (!ownLevel_) return false;
    const std::optional<uint32_t> level = system_.WindowIntegrityLevel(window);
    if (!level || *level <= *ownLevel_) return false;
    if (std::find(reported_.begin(), reported_.end(), window) != reported_.end()) return false;
    reported_.push_back(window);
    // The oldest window is forgotten first and can then be reported again.
    if (reported_.size() > kRememberedWindows) reported_.pop_front();
    return true;
}
