#pragma once
// A TCP server of a test's own on 127.0.0.1 (a free port), standing for a
// serial device server: it accepts one connection, sends and receives on
// it, and closes it in order or with a reset. Blocking, with bounded waits.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "components/net/net_address.h"

// A listening socket on 127.0.0.1 and the one connection it accepts.
class TestServer {
public:
    // receiveBuffer: the size of the connection's receive buffer (0: the
    // system's), small for a server that is to stop reading and be full.
    explicit TestServer(int receiveBuffer = 0)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (receiveBuffer > 0)
            setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                       sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 4);
        int size = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
    }
    ~TestServer()
    {
        Drop();
        closesocket(listener_);
    }
    uint16_t Port() const { return port_; }
    TNetAddress Address(TNetLinkKind kind = TNetLinkKind::Raw) const { return {kind, "127.0.0.1", port_}; }
    // Waits (bounded) for the connection.
    bool Accept()
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener_, &readable);
        timeval tv{5, 0};
        if (select(0, &readable, nullptr, nullptr, &tv) != 1) return false;
        client_ = accept(listener_, nullptr, nullptr);
        return client_ != INVALID_SOCKET;
    }
    bool Send(const std::string& bytes)
    {
        return send(client_, bytes.data(), static_cast<int>(bytes.size()), 0) ==
               static_cast<int>(bytes.size());
    }
    // Reads until n bytes have come or the time is up.
    std::string Receive(size_t n)
    {
        std::string got;
        const DWORD start = GetTickCount();
        while (got.size() < n && GetTickCount() - start < 10000) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(client_, &readable);
            timeval tv{0, 100000};
            if (select(0, &readable, nullptr, nullptr, &tv) != 1) continue;
            char buffer[4096];
            const int r = recv(client_, buffer, static_cast<int>(std::min(sizeof buffer, n - got.size())), 0);
            if (r <= 0) break;
            got.append(buffer, static_cast<size_t>(r));
        }
        return got;
    }
    // Reads until what came ends with tail, or nothing came for 5 s; all
    // that came.
    std::string ReceiveUntil(const std::string& tail)
    {
        std::string got;
        DWORD last = GetTickCount();
        while (
            !(got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0) &&
            GetTickCount() - last < 5000) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(client_, &readable);
            timeval tv{0, 100000};
            if (select(0, &readable, nullptr, nullptr, &tv) != 1) continue;
            char buffer[65536];
            const int r = recv(client_, buffer, sizeof buffer, 0);
            if (r <= 0) break;
            got.append(buffer, static_cast<size_t>(r));
            last = GetTickCount();
        }
        return got;
    }
    // Closes the connection: in order, or with a reset.
    void Close(bool reset = false)
    {
        if (client_ == INVALID_SOCKET) return;
        if (reset) {
            const linger hard{1, 0};
            setsockopt(client_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
        }
        closesocket(client_);
        client_ = INVALID_SOCKET;
    }
    void Drop() { Close(); }

private:
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET client_ = INVALID_SOCKET;
    uint16_t port_ = 0;
};
