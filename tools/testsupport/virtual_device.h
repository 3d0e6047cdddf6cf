#pragma once
// Client side of the virtual serial device (tools/wine/vserial.py) for
// Windows tests: the device behind a COM port of the test prefix, driven
// over its control connection on 127.0.0.1.

#include <cstdint>
#include <optional>
#include <string>

class VirtualSerialDevice {
public:
    // port: "COM1" and so on; the control port comes from SERWEDGE_VDEV_<port>.
    explicit VirtualSerialDevice(const std::string& port);
    ~VirtualSerialDevice();
    VirtualSerialDevice(const VirtualSerialDevice&) = delete;
    VirtualSerialDevice& operator=(const VirtualSerialDevice&) = delete;

    // False (with the reason in Error()) when the runner mapped no device.
    bool Available() const { return sock_ != ~uintptr_t(0); }
    const std::string& Error() const { return error_; }

    // Queues bytes for the device to send; returns at once.
    bool Send(const std::string& bytes);
    // Returns once every queued byte has been written to the line. Blocks:
    // call it only when the receiving side does not need this thread.
    bool Drain();
    // The device disappears (its pseudo-terminal is closed) / comes back.
    bool Unplug();
    bool Plug();
    // Each time the bytes the program sent end with request, the device
    // sends reply (empty: it stops answering that request).
    bool Answer(const std::string& request, const std::string& reply);
    // Every byte the program has sent to the device so far.
    std::optional<std::string> Received();

private:
    bool Command(const std::string& line);
    bool Command(const std::string& line, std::string& reply);
    uintptr_t sock_ = ~uintptr_t(0);
    std::string error_;
};
