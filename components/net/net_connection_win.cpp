#include "components/net/net_connection_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <atomic>
#include <mutex>
#include <memory>
#include <vector>

struct TNetConnection::Context {
    TNetConnectionSetup Setup;
    HANDLE StopEvent = nullptr; // manual reset
    HANDLE DoneEvent = nullptr; // manual reset
    HANDLE RoomEvent = nullptr; // auto reset
    HANDLE NetEvent = nullptr;  // WSAEventSelect's
    std::atomic<bool> MessagePending{false};
    std::atomic<bool> Finished{false};
    bool Connected = false; // written before DoneEvent, read after it
    int Error = 0;
    bool TimedOut = false;
    bool HostUnknown = false;

    mutable std::mutex Mutex; // the socket's sends and the codec
    SOCKET Socket = INVALID_SOCKET;
    std::unique_ptr<TTelnetCodec> Codec;
    TTelnetCodec::TComPort ComPortTold = TTelnetCodec::TComPort::Asked;
    bool ConfirmedTold = false;

    ~Context()
    {
        for (HANDLE h : {StopEvent, DoneEvent, RoomEvent, NetEvent})
            if (h) CloseHandle(h);
    }
    bool Stopped() const { return WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0; }
    uint32_t Tick() const
    {
        return Setup.TickCount ? Setup.TickCount() : static_cast<uint32_t>(GetTickCount());
    }
    void Post(UINT message, LPARAM lp = 0) const
    {
        PostMessageA(Setup.Window, message, Setup.Generation, lp);
    }
    void PostEvent()
    {
        if (!MessagePending.exchange(true)) Post(Setup.EventMessage);
    }
};

namespace {

using TConnectionContext = TNetConnection::Context;

// Sends all of bytes on a non-blocking socket, waiting for room at most
// timeoutMs in all; false when it could not. Called under the mutex.
bool SendAll(SOCKET s, const std::string& bytes, uint32_t timeoutMs)
{
    size_t sent = 0;
    const DWORD start = GetTickCount();
    while (sent < bytes.size()) {
        const int n = send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return false;
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs) return false;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        const DWORD left = timeoutMs - spent;
        timeval tv{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
        if (select(0, nullptr, &writable, nullptr, &tv) <= 0) return false;
    }
    return true;
}

// Connects s to address within the time left; the Winsock error, 0 when
// connected, WSAETIMEDOUT when the time ran out, -1 when stopped.
int ConnectOne(TConnectionContext& c, SOCKET s, const addrinfo& address, DWORD deadline)
{
    if (WSAEventSelect(s, c.NetEvent, FD_CONNECT) == SOCKET_ERROR) return WSAGetLastError();
    if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return 0;
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return error;
    const DWORD now = GetTickCount();
    const DWORD left = static_cast<int32_t>(deadline - now) > 0 ? deadline - now : 0;
    const HANDLE waits[2] = {c.StopEvent, c.NetEvent};
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, left);
    if (woke == WAIT_OBJECT_0) return -1;
    if (woke != WAIT_OBJECT_0 + 1) return WSAETIMEDOUT;
    WSANETWORKEVENTS events{};
    if (WSAEnumNetworkEvents(s, c.NetEvent, &events) == SOCKET_ERROR) return WSAGetLastError();
    if (!(events.lNetworkEvents & FD_CONNECT)) return WSAETIMEDOUT;
    return events.iErrorCode[FD_CONNECT_BIT];
}

// The established connection: keepalive, no delay for small writes.
void TuneSocket(TConnectionContext& c, SOCKET s)
{
    tcp_keepalive keepalive{};
    keepalive.onoff = 1;
    keepalive.keepalivetime = c.Setup.KeepAliveTimeMs;
    keepalive.keepaliveinterval = c.Setup.KeepAliveIntervalMs;
    DWORD returned = 0;
    WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepalive, sizeof keepalive, nullptr, 0, &returned, nullptr, nullptr);
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// Finds the host and connects; the socket, or INVALID_SOCKET with the
// reason noted in c.
SOCKET Connect(TConnectionContext& c)
{
    const DWORD deadline = GetTickCount() + c.Setup.ConnectTimeoutMs;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(c.Setup.Address.Port);
    const int lookup = getaddrinfo(c.Setup.Address.Host.c_str(), port.c_str(), &hints, &found);
    if (lookup != 0) {
        c.Error = lookup;
        c.HostUnknown = lookup == WSAHOST_NOT_FOUND || lookup == WSANO_DATA;
        return INVALID_SOCKET;
    }
    if (static_cast<int32_t>(GetTickCount() - deadline) >= 0) {
        freeaddrinfo(found);
        c.Error = WSAETIMEDOUT;
        c.TimedOut = true;
        return INVALID_SOCKET;
    }
    SOCKET connected = INVALID_SOCKET;
    for (const addrinfo* a = found; a && connected == INVALID_SOCKET && !c.Stopped(); a = a->ai_next) {
        const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) {
            c.Error = WSAGetLastError();
            continue;
        }
        const int error = ConnectOne(c, s, *a, deadline);
        if (error == 0) {
            connected = s;
            break;
        }
        closesocket(s);
        if (error == -1) break;
        // The refusal of any address is what the user is told of.
        if (c.Error != WSAECONNREFUSED) c.Error = error;
        if (error == WSAETIMEDOUT) {
            c.TimedOut = c.Error == WSAETIMEDOUT;
            break;
        }
    }
    freeaddrinfo(found);
    return connected;
}

// Received bytes into the queue (decoded for Telnet, the answers sent),
// and the main thread told.
void Take(TConnectionContext& c, const uint8_t* bytes, size_t n, std::vector<uint8_t>& data)
{
    const uint32_t tick = c.Tick();
    bool news = false;
    data.clear();
    if (c.Codec) {
        std::string reply;
        std::lock_guard<std::mutex> lock(c.Mutex);
        c.Codec->Receive(bytes, n, data, reply);
        if (!reply.empty()) SendAll(c.Socket, reply, 1000);
        news = c.Codec->ComPort() != c.ComPortTold || c.Codec->Confirmed() != c.ConfirmedTold;
        c.ComPortTold = c.Codec->ComPort();
        c.ConfirmedTold = c.Codec->Confirmed();
        if (!data.empty()) c.Setup.Queue->Push(data.data(), data.size(), tick);
    } else {
        c.Setup.Queue->Push(bytes, n, tick);
    }
    if (news || !data.empty() || !c.Codec) c.PostEvent();
}

// ser2net takes a connection while its port is in use, answers this line
// and closes it: that server is busy, as one that refuses the connection.
constexpr char kBusyAnswer[] = "Port already in use\r\n";
// How long after connecting a busy answer is waited for. Well below the
// main window's wait for an open, so that a link is not told "connecting".
constexpr DWORD kBusyCheckMs = 100;

enum class TFirstMoment { Open, Busy, Closed, Stopped };

// The first moment of a connection: what comes is kept in held while it
// may still be the busy answer; the answer followed by the close is Busy,
// another close Closed (error set), anything else Open.
TFirstMoment FirstMoment(TConnectionContext& c, SOCKET s, std::string& held, int& error)
{
    const DWORD until = GetTickCount() + kBusyCheckMs;
    const std::string busy = kBusyAnswer;
    for (;;) {
        const DWORD now = GetTickCount();
        if (static_cast<int32_t>(until - now) <= 0) return TFirstMoment::Open;
        const HANDLE waits[2] = {c.StopEvent, c.NetEvent};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, until - now);
        if (woke == WAIT_OBJECT_0) return TFirstMoment::Stopped;
        if (woke != WAIT_OBJECT_0 + 1) return TFirstMoment::Open;
        WSANETWORKEVENTS events{};
        WSAEnumNetworkEvents(s, c.NetEvent, &events);
        for (;;) {
            char buffer[64];
            const int n = recv(s, buffer, sizeof buffer, 0);
            if (n > 0) {
                held.append(buffer, static_cast<size_t>(n));
                if (busy.compare(0, held.size(), held) != 0 || held.size() > busy.size())
                    return TFirstMoment::Open;
                continue;
            }
            if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) {
                error = n == 0 ? 0 : WSAGetLastError();
                return held == busy ? TFirstMoment::Busy : TFirstMoment::Closed;
            }
            break;
        }
    }
}

// Reads what the socket holds into the queue; false when the connection
// ended (error set: 0 for the server's close).
bool ReadAvailable(TConnectionContext& c, std::vector<char>& buffer, std::vector<uint8_t>& data, int& error)
{
    for (;;) {
        const size_t room = c.Setup.Queue->Room();
        if (room == 0) {
            if (c.Setup.Queue->NoteFull()) c.PostEvent();
            return true; // RoomEvent brings us back
        }
        const int want = static_cast<int>(std::min(room, buffer.size()));
        const int n = recv(c.Socket, buffer.data(), want, 0);
        if (n == 0) {
            error = 0;
            return false;
        }
        if (n == SOCKET_ERROR) {
            const int e = WSAGetLastError();
            if (e == WSAEWOULDBLOCK) return true;
            error = e;
            return false;
        }
        Take(c, reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(n), data);
    }
}

void Run(std::shared_ptr<TConnectionContext> c)
{
    SOCKET s = Connect(*c);
    if (s != INVALID_SOCKET && c->Stopped()) {
        closesocket(s);
        s = INVALID_SOCKET;
    }
    std::string held;
    int error = 0;
    TFirstMoment first = TFirstMoment::Open;
    if (s != INVALID_SOCKET) {
        TuneSocket(*c, s);
        WSAEventSelect(s, c->NetEvent, FD_READ | FD_CLOSE);
        first = FirstMoment(*c, s, held, error);
        if (first == TFirstMoment::Busy || first == TFirstMoment::Stopped) {
            closesocket(s);
            s = INVALID_SOCKET;
            if (first == TFirstMoment::Busy) c->Error = WSAECONNREFUSED;
        }
    }
    if (s != INVALID_SOCKET) {
        std::lock_guard<std::mutex> lock(c->Mutex);
        c->Socket = s;
        c->Connected = true;
        if (c->Setup.Address.Kind == TNetLinkKind::Rfc2217) {
            c->Codec = std::make_unique<TTelnetCodec>(c->Setup.Line);
            SendAll(s, c->Codec->Opening(), 1000);
        }
    }
    c->Finished = true;
    SetEvent(c->DoneEvent);
    c->Post(c->Setup.OpenedMessage);
    if (s == INVALID_SOCKET) return;

    std::vector<char> buffer(16384);
    std::vector<uint8_t> data;
    if (!held.empty()) Take(*c, reinterpret_cast<const uint8_t*>(held.data()), held.size(), data);
    // Bytes that came with the connection are read before the first wait.
    bool open = first != TFirstMoment::Closed && ReadAvailable(*c, buffer, data, error);
    while (open) {
        const HANDLE waits[3] = {c->StopEvent, c->NetEvent, c->RoomEvent};
        const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
        if (woke == WAIT_OBJECT_0 + 1) {
            WSANETWORKEVENTS events{};
            if (WSAEnumNetworkEvents(s, c->NetEvent, &events) == SOCKET_ERROR) {
                error = WSAGetLastError();
                open = false;
                break;
            }
            if ((events.lNetworkEvents & FD_READ) && events.iErrorCode[FD_READ_BIT] != 0) {
                error = events.iErrorCode[FD_READ_BIT];
                open = false;
                break;
            }
            if ((events.lNetworkEvents & FD_CLOSE) && events.iErrorCode[FD_CLOSE_BIT] != 0) {
                // Reset or timed out: what came before it is still read.
                ReadAvailable(*c, buffer, data, error);
                error = events.iErrorCode[FD_CLOSE_BIT];
                open = false;
                break;
            }
        }
        open = ReadAvailable(*c, buffer, data, error);
    }
    {
        std::lock_guard<std::mutex> lock(c->Mutex);
        c->Socket = INVALID_SOCKET;
    }
    closesocket(s);
    if (!open && !c->Stopped()) c->Post(c->Setup.FailMessage, static_cast<LPARAM>(error));
}

DWORD WINAPI RunThread(LPVOID held)
{
    const std::unique_ptr<std::shared_ptr<TConnectionContext>> context(
        static_cast<std::shared_ptr<TConnectionContext>*>(held));
    Run(std::move(*context));
    return 0;
}

} // namespace

bool StartWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

bool TNetConnection::Start(const TNetConnectionSetup& setup, DWORD& error)
{
    if (!StartWinsock()) {
        error = ERROR_NOT_READY;
        return false;
    }
    auto c = std::make_shared<Context>();
    c->Setup = setup;
    c->StopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    c->DoneEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    c->RoomEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    c->NetEvent = WSACreateEvent();
    if (!c->StopEvent || !c->DoneEvent || !c->RoomEvent || c->NetEvent == WSA_INVALID_EVENT) {
        if (c->NetEvent == WSA_INVALID_EVENT) c->NetEvent = nullptr;
        error = GetLastError();
        return false;
    }
    // A thread of the system's own (the program has no std::thread): it
    // keeps the context alive until it ends.
    auto* held = new std::shared_ptr<Context>(c);
    const HANDLE thread = CreateThread(nullptr, 0, RunThread, held, 0, nullptr);
    if (!thread) {
        error = GetLastError();
        delete held;
        return false;
    }
    CloseHandle(thread);
    context_ = std::move(c);
    return true;
}

TNetConnection::~TNetConnection()
{
    Stop();
}

HANDLE TNetConnection::Done() const
{
    return context_ ? context_->DoneEvent : nullptr;
}

bool TNetConnection::Finished() const
{
    return context_ && context_->Finished;
}

bool TNetConnection::Connected() const
{
    return Finished() && context_->Connected;
}

int TNetConnection::Error() const
{
    return Finished() ? context_->Error : 0;
}

bool TNetConnection::Refused() const
{
    return Finished() && !context_->Connected && context_->Error == WSAECONNREFUSED;
}

bool TNetConnection::TimedOut() const
{
    return Finished() && !context_->Connected && context_->TimedOut;
}

bool TNetConnection::HostUnknown() const
{
    return Finished() && !context_->Connected && context_->HostUnknown;
}

void TNetConnection::MessageTaken()
{
    if (context_) context_->MessagePending = false;
}

void TNetConnection::RoomFreed()
{
    if (context_) SetEvent(context_->RoomEvent);
}

int TNetConnection::Write(const void* data, int count, uint32_t timeoutMs)
{
    if (!context_ || !data || count <= 0) return 0;
    Context& c = *context_;
    std::lock_guard<std::mutex> lock(c.Mutex);
    if (c.Socket == INVALID_SOCKET) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const std::string wire =
        c.Codec ? c.Codec->Encode(bytes, static_cast<size_t>(count))
                : std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return SendAll(c.Socket, wire, timeoutMs) ? count : 0;
}

TTelnetCodec::TComPort TNetConnection::ComPort() const
{
    if (!context_) return TTelnetCodec::TComPort::Asked;
    std::lock_guard<std::mutex> lock(context_->Mutex);
    return context_->Codec ? context_->Codec->ComPort() : TTelnetCodec::TComPort::Asked;
}

bool TNetConnection::ServerLine(TComLineSettings& line) const
{
    if (!context_) return false;
    std::lock_guard<std::mutex> lock(context_->Mutex);
    if (!context_->Codec || !context_->Codec->Confirmed()) return false;
    line = context_->Codec->ServerLine();
    return true;
}

void TNetConnection::Stop()
{
    if (context_) SetEvent(context_->StopEvent);
}
