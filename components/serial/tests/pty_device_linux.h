#pragma once
// A serial device for tests: a pseudo-terminal whose master side is the
// device (what it writes, the program reads from the slave's path) and
// whose slave path is the port. Closing the master is the unplug.

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

class TPtyDevice {
public:
    TPtyDevice()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) path_ = ptsname(master_);
        // Raw from the start, as a device's driver hands its bytes over: a
        // pseudo-terminal's line discipline would otherwise cook what is
        // sent before the port is opened (CR into LF).
        if (!path_.empty()) {
            const int slave = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            termios tio{};
            if (slave >= 0 && tcgetattr(slave, &tio) == 0) {
                cfmakeraw(&tio);
                tcsetattr(slave, TCSANOW, &tio);
            }
            if (slave >= 0) close(slave);
        }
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
