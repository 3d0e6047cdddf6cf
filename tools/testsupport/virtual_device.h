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

    // A device behind a serial device server (run-wine-test.sh --netdev):
    // the server stops (its ports refuse connections) / starts again and
    // answers once it accepts connections; the line settings the server last
    // gave the line ("19200 7E1", "-" before any, "" on failure).
    bool ServerStop();
    bool ServerStart();
    std::string Line();
    // Forgets the line settings: Line() is "-" until the server opens the
    // line again, as it does for each connection it accepts.
    bool ResetLine();
    // The server's TCP port of 127.0.0.1, raw or RFC 2217 (0: none).
    static int ServerPort(const std::string& name, bool rfc2217);

private:
    bool Command(const std::string& line);
    bool Command(const std::string& line, std::string& reply);
    std::string Ask(const std::string& line);
    uintptr_t sock_ = ~uintptr_t(0);
    std::string error_;
};
