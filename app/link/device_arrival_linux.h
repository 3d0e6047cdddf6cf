#pragma once
// The hot-plug notice of the Linux program: the folder of the configured
// device (/dev/serial/by-id for a by-id name, /dev for /dev/ttyUSB0) and
// /dev itself watched with inotify; a name created or changed there calls
// OnArrival, so that a lost port is tried again at once rather than at the
// next 5 s retry. A folder that does not exist yet (by-id goes with the
// last USB serial device) is watched through /dev.
//
// Threading: the main thread's event loop reads the notices.

#include <functional>
#include <string>

class TEventLoop;

class TDeviceArrival {
public:
    TDeviceArrival(TEventLoop& loop, const std::string& devicePath);
    ~TDeviceArrival();
    TDeviceArrival(const TDeviceArrival&) = delete;
    TDeviceArrival& operator=(const TDeviceArrival&) = delete;

    std::function<void()> OnArrival;

private:
    void Read();
    void WatchFolders();

    TEventLoop& loop_;
    std::string devicePath_;
    int fd_ = -1;
    int watch_ = 0;
};
