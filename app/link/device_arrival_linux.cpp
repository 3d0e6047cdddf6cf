#include "app/link/device_arrival_linux.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "components/core/event_loop_linux.h"

TDeviceArrival::TDeviceArrival(TEventLoop& loop, const std::string& devicePath)
    : loop_(loop), devicePath_(devicePath)
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    WatchFolders();
    watch_ = loop_.Watch(fd_, POLLIN, [this](short) { Read(); });
}

TDeviceArrival::~TDeviceArrival()
{
    if (watch_) loop_.Unwatch(watch_);
    if (fd_ >= 0) close(fd_);
}

void TDeviceArrival::WatchFolders()
{
    constexpr uint32_t kEvents = IN_CREATE | IN_ATTRIB | IN_MOVED_TO;
    // Every folder on the device's way that exists: a by-id folder made
    // again shows up as a creation in its parent.
    std::string folder = devicePath_.substr(0, devicePath_.find_last_of('/'));
    while (!folder.empty()) {
        inotify_add_watch(fd_, folder.c_str(), kEvents);
        folder = folder.substr(0, folder.find_last_of('/'));
    }
    inotify_add_watch(fd_, "/dev", kEvents);
}

void TDeviceArrival::Read()
{
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        any = true;
    }
    if (!any) return;
    // Folders made since are watched too.
    WatchFolders();
    if (OnArrival) OnArrival();
}
