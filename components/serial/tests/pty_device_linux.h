#pragma once
// A serial device for tests: a pseudo-terminal whose master side is the
// device (what it writes, the program reads from the slave's path) and
// whose slave path is the port. Closing the master is the unplug.

#include <fcntl.h>
#include <sys/file.h>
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

// Opens path in a child process that locks it as serwedge does and keeps it
// until killed; returns once the lock is held, with the child's process id
// (-1 when it could not be started). The caller kills and reaps it.
inline pid_t HoldPortInAnotherProcess(const std::string& path)
{
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        flock(fd, LOCK_EX);
        [[maybe_unused]] const ssize_t n = write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char c;
    const bool held = holder > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    close(ready[1]);
    return held ? holder : -1;
}
