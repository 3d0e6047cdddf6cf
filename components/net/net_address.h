#pragma once
// The address of a network device: a serial device server (ser2net, a Moxa
// NPort, a Lantronix or Digi box) that puts a device's serial line on a TCP
// port. Written as
//   host:port              the line's bytes as they are (raw TCP)
//   tcp://host:port        the same
//   rfc2217://host:port    Telnet with the COM port option, which also sets
//                          the server's line (baud rate, data bits, ...)
// host is a host name (scale-1, scale-1.lab.example), an IPv4 address
// (192.168.1.20) or an IPv6 address in brackets ([fe80::1], [fe80::1%3]);
// port is 1 to 65535. Blanks around the text are ignored, the kind is read
// without regard to case.

#include <cstdint>
#include <string>

enum class TNetLinkKind : uint8_t { Raw, Rfc2217 };

struct TNetAddress {
    TNetLinkKind Kind = TNetLinkKind::Raw;
    // Without brackets for an IPv6 address: what the name look-up takes.
    std::string Host;
    uint16_t Port = 0;

    // How the tray and the log lines name the device: "scale-1:4001",
    // "[fe80::1]:4001", whatever its kind.
    std::string Display() const;
    // The address written back as the parser reads it: "scale-1:4001",
    // "rfc2217://scale-1:4001".
    std::string Text() const;

    bool operator==(const TNetAddress&) const = default;
};

struct TNetAddressResult {
    bool Ok = false;
    TNetAddress Address;
    // Why the text is not an address, to be shown beside the field; empty
    // when Ok.
    std::string Error;
};

TNetAddressResult ParseNetAddress(const std::string& text);
