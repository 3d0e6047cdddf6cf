/*
 * Drives the device over one loopback TCP connection with a line protocol: a command goes out as
 * text ending in a newline, and one line of reply comes back. The constructor opens the
 * connection, and every command then passes through the two-argument Command, which blocks until
 * the reply line is complete or the connection ends. Data bytes travel as hex, so a newline or a
 * space among them cannot break the framing. If the constructor fails, sock_ keeps its initial
 * value and later commands fail without touching the network.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>

#include "virtual_device.h"

VirtualSerialDevice::VirtualSerialDevice(const std::string& port)
{
    const std::string var = "SERWEDGE_VDEV_" + port;
    const char* value = std::getenv(var.c_str());
    // An empty variable counts as unset. Returning here leaves Available() false, with the reason
    // in error_.
    if (!value || !*value) {
        error_ = var + " is not set: run this test through run-wine-test.sh --serial " + port;
        return;
    }
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(std::atoi(value)));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error_ = "cannot reach the virtual device of " + port;
        if (s != INVALID_SOCKET) closesocket(s);
        return;
    }
    // Set only after connect succeeded, so the destructor closes nothing that was not opened.
    sock_ = static_cast<uintptr_t>(s);
}

VirtualSerialDevice::~VirtualSerialDevice()
{
    if (Available()) closesocket(static_cast<SOCKET>(sock_));
}

namespace {

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // unsigned char keeps bytes from 0x80 up from becoming negative indexes: 0xA5 gives "a5".
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

} // namespace

bool VirtualSerialDevice::Command(const std::string& line)
{
    std::string reply;
    return Command(line, reply) && reply == "OK";
}

bool VirtualSerialDevice::Command(const std::string& line, std::string& reply)
{
    if (!Available()) return false;
    const SOCKET s = static_cast<SOCKET>(sock_);
    const std::string out = line + "\n";
    size_t sent = 0;
    // send may take only part of the buffer, so the rest is offered again.
    while (sent < out.size()) {
        const int n = send(s, out.data() + sent, static_cast<int>(out.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    reply.clear();
    // Reading byte by byte takes nothing beyond the newline. True means that the command was sent;
    // whether it succeeded is for the caller to tell from the reply.
    char c = 0;
    while (recv(s, &c, 1, 0) == 1 && c != '\n') reply += c;
    return true;
}

bool VirtualSerialDevice::Answer(const std::string& request, const std::string& reply)
{
    // Answer("AT", "OK") sends "ANSWER 4154 4f4b"; with an empty reply the last field is left out:
    // "ANSWER 4154".
    return Command("ANSWER " + Hex(request) + (reply.empty() ? "" : " " + Hex(reply)));
}

std::optional<std::string> VirtualSerialDevice::Received()
{
    std::string reply;
    if (!Command("RECEIVED", reply) || reply.compare(0, 2, "OK") != 0) return std::nullopt;
    std::string bytes;
    // The digits start after "OK ", at index 3: "OK 4142" gives "AB". A bare "OK" gives an empty
    // string, not nullopt.
    for (size_t i = 3; i + 1 < reply.size(); i += 2)
        bytes += static_cast<char>(std::stoi(reply.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string VirtualSerialDevice::Ask(const std::string& line)
{
    std::string reply;
    return Command(line, reply) ? reply : std::string();
}

bool VirtualSerialDevice::ServerStop()
{
    return Command("SERVER STOP");
}

bool VirtualSerialDevice::ServerStart()
{
    return Command("SERVER START");
}

std::string VirtualSerialDevice::Line()
{
    const std::string reply = Ask("LINE");
    // "OK 19200 7E1" gives "19200 7E1".
    return reply.compare(0, 3, "OK ") == 0 ? reply.substr(3) : std::string();
}

bool VirtualSerialDevice::ResetLine()
{
    return Command("LINE RESET");
}

int VirtualSerialDevice::ServerPort(const std::string& name, bool rfc2217)
{
    const std::string var = "SERWEDGE_NET_" + name + (rfc2217 ? "_RFC2217" : "_RAW");
    const char* value = std::getenv(var.c_str());
    return value ? std::atoi(value) : 0;
}

bool VirtualSerialDevice::Send(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex = "WRITE ";
    // 6 is the length of "WRITE ".
    hex.reserve(6 + bytes.size() * 2);
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return Command(hex);
}

bool VirtualSerialDevice::Drain()
{
    return Command("DRAIN");
}
bool VirtualSerialDevice::Unplug()
{
    return Command("UNPLUG");
}
bool VirtualSerialDevice::Plug()
{
    return Command("PLUG");
}
