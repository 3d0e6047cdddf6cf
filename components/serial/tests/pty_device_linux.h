#pragma once
// A serial device for tests: a pseudo-terminal whose master side is the
// device (what it writes, the program reads from the slave's path) and
// whose slave path is the port. Closing the master is the unplug.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class TPtyDevice {
public:
    TPtyDevice()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) path_ = ptsname(master_);
    }
    ~TPtyDevice() { Unplug(); }
    TPtyDevice(const TPtyDevice&) = delete;
    TPtyDevice& operator=(const TPtyDevice&) = delete;

    bool Ok() const { return master_ >= 0 && !path_.empty(); }
    const std::string& Path() const { return path_; }
    int Master() const { return master_; }
    bool Send(const std::string& bytes) const
    {
        return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    void Unplug()
    {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string path_;
};
