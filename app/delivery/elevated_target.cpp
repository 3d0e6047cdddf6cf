/*
 * Compares a window's integrity level with the program's own; asking records nothing, only
 * Reported does, so a window whose notice failed stays due.
 */
#include "app/delivery/elevated_target.h"

#include <algorithm>

void* TElevatedTargetCheck::WindowToReport(void* window)
{
    if (!window) return nullptr;
    if (!ownLevel_) ownLevel_ = system_.OwnIntegrityLevel(); // ours never changes
    // A failed read is not kept, so the next call asks again.
    if (!ownLevel_) return nullptr;
    const std::optional<uint32_t> level = system_.WindowIntegrityLevel(window);
    if (!level || *level <= *ownLevel_) return nullptr;
    if (std::find(reported_.begin(), reported_.end(), window) != reported_.end()) return nullptr;
    return window;
}

void TElevatedTargetCheck::Reported(void* window)
{
    if (!window || std::find(reported_.begin(), reported_.end(), window) != reported_.end()) return;
    reported_.push_back(window);
    // A 17th window pushes out the first, which can then be reported again.
    if (reported_.size() > kRememberedWindows) reported_.pop_front();
}
