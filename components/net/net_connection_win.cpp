#include "components/net/net_connection_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <memory>
#include <vector>

#include "components/net/address_share.h"
#include "components/net/server_refusal.h"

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
    std::string RefusalWords;   // what a server that refused said
    bool Negotiating = false;   // the link is not open yet: nothing is told (this thread only)
    bool LineUnsettled = false; // opened without the line ready (written before DoneEvent)

    mutable std::mutex Mutex; // the socket handle and the codec
    std::mutex SendMutex;     // one sender at a time: answers and requests never interleave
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

// How often a send that waits for room looks whether it is to stop.
constexpr DWORD kSendSliceMs = 50;

// Sends all of bytes on a non-blocking socket, waiting for room at most
// timeoutMs in all (and never past stop, when given); the bytes it sent.
// Called under the send mutex.
size_t SendAll(SOCKET s, const std::string& bytes, uint32_t timeoutMs, HANDLE stop = nullptr)
{
    size_t sent = 0;
    const DWORD start = GetTickCount();
    while (sent < bytes.size()) {
        const int n = send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return sent;
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs) return sent;
        if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return sent;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        const DWORD left = std::min<DWORD>(timeoutMs - spent, kSendSliceMs);
        timeval tv{0, static_cast<long>(left * 1000)};
        if (select(0, nullptr, &writable, nullptr, &tv) < 0) return sent;
    }
    return sent;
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
    size_t addresses = 0;
    for (const addrinfo* a = found; a; a = a->ai_next) ++addresses;
    for (const addrinfo* a = found; a && connected == INVALID_SOCKET && !c.Stopped(); a = a->ai_next) {
        const size_t left = addresses--;
        const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) {
            c.Error = WSAGetLastError();
            continue;
        }
        // Each address its share of the time left (address_share.h).
        const DWORD now = GetTickCount();
        const uint32_t remaining = static_cast<int32_t>(deadline - now) > 0 ? deadline - now : 0;
        const int error = ConnectOne(c, s, *a, now + AddressShareMs(remaining, left));
        if (error == 0) {
            connected = s;
            break;
        }
        closesocket(s);
        if (error == -1) break;
        // The refusal of any address is what the user is told of.
        if (c.Error != WSAECONNREFUSED) c.Error = error;
        // An address that did not answer in its share gives way to the next.
        if (error == WSAETIMEDOUT) c.TimedOut = c.Error == WSAETIMEDOUT;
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
        SOCKET socket = INVALID_SOCKET;
        {
            std::lock_guard<std::mutex> lock(c.Mutex);
            c.Codec->Receive(bytes, n, data, reply);
            socket = c.Socket;
            news = c.Codec->ComPort() != c.ComPortTold || c.Codec->Confirmed() != c.ConfirmedTold;
            c.ComPortTold = c.Codec->ComPort();
            c.ConfirmedTold = c.Codec->Confirmed();
            if (!data.empty()) c.Setup.Queue->Push(data.data(), data.size(), tick);
        }
        if (!reply.empty()) {
            std::lock_guard<std::mutex> sending(c.SendMutex);
            SendAll(socket, reply, 1000);
        }
    } else {
        c.Setup.Queue->Push(bytes, n, tick);
    }
    if ((news || !data.empty() || !c.Codec) && !c.Negotiating) c.PostEvent();
}

// A device server that serves one client at a time takes a connection while
// its port is in use, says so (or not) and closes it at once
// (server_refusal.h): a connection the server closes within its first
// moment (TNetConnectionSetup::FirstMomentMs) is a refusal, and nothing it
// said is device data. Words that may be a refusal line wait longer for the
// close.
constexpr DWORD kRefusalCloseMs = 1000;
// More than a refusal line: device data, handed over at once.
constexpr size_t kMaxHeld = 256;

enum class TFirstMoment { Open, Refused, Stopped };

// The first moment of a connection: what comes meanwhile is kept in held;
// a close (or reset) within it is Refused, anything else Open.
TFirstMoment FirstMoment(TConnectionContext& c, SOCKET s, std::string& held)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD limit =
            std::max<DWORD>(MayBeRefusalWords(held) ? kRefusalCloseMs : 0, c.Setup.FirstMomentMs);
        const DWORD spent = GetTickCount() - start;
        if (spent >= limit) return TFirstMoment::Open;
        const HANDLE waits[2] = {c.StopEvent, c.NetEvent};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, limit - spent);
        if (woke == WAIT_OBJECT_0) return TFirstMoment::Stopped;
        if (woke != WAIT_OBJECT_0 + 1) continue;
        WSANETWORKEVENTS events{};
        WSAEnumNetworkEvents(s, c.NetEvent, &events);
        for (;;) {
            char buffer[64];
            const int n = recv(s, buffer, sizeof buffer, 0);
            if (n > 0) {
                held.append(buffer, static_cast<size_t>(n));
                if (held.size() > kMaxHeld) return TFirstMoment::Open;
                continue;
            }
            if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) return TFirstMoment::Refused;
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

// An RFC 2217 link is open for the program only once its line is ready
// (TTelnetCodec::Settled: the COM port option answered, the line settings
// confirmed, BINARY settled), so that the ConnectRequest reaches the device
// at the line's settings and a lone CR goes as it is; or once
// kLineSettleMs have passed, which is told. False when the connection
// ended meanwhile (error set; 0 for the server's close) or was stopped.
constexpr DWORD kLineSettleMs = 2000;

bool SettleLine(TConnectionContext& c, SOCKET s, std::vector<char>& buffer, std::vector<uint8_t>& data,
                int& error)
{
    const DWORD start = GetTickCount();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(c.Mutex);
            if (c.Codec->Settled()) return true;
        }
        const DWORD spent = GetTickCount() - start;
        if (spent >= kLineSettleMs) {
            c.LineUnsettled = true;
            return true;
        }
        const HANDLE waits[2] = {c.StopEvent, c.NetEvent};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kLineSettleMs - spent);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) {
            error = 0;
            return false;
        }
        if (woke != WAIT_OBJECT_0 + 1) continue;
        WSANETWORKEVENTS events{};
        if (WSAEnumNetworkEvents(s, c.NetEvent, &events) == SOCKET_ERROR) {
            error = WSAGetLastError();
            return false;
        }
        if (!ReadAvailable(c, buffer, data, error)) return false;
        if ((events.lNetworkEvents & FD_CLOSE) && events.iErrorCode[FD_CLOSE_BIT] != 0) {
            error = events.iErrorCode[FD_CLOSE_BIT];
            return false;
        }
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
    if (s != INVALID_SOCKET) {
        TuneSocket(*c, s);
        WSAEventSelect(s, c->NetEvent, FD_READ | FD_CLOSE);
        const TFirstMoment first = FirstMoment(*c, s, held);
        if (first != TFirstMoment::Open) {
            closesocket(s);
            s = INVALID_SOCKET;
        }
        if (first == TFirstMoment::Refused) {
            c->Error = WSAECONNREFUSED;
            c->RefusalWords = RefusalWords(held);
        }
    }
    if (s != INVALID_SOCKET) {
        std::string opening;
        {
            std::lock_guard<std::mutex> lock(c->Mutex);
            c->Socket = s;
            c->Connected = true;
            if (c->Setup.Address.Kind == TNetLinkKind::Rfc2217) {
                c->Codec = std::make_unique<TTelnetCodec>(c->Setup.Line);
                opening = c->Codec->Opening();
            }
        }
        std::lock_guard<std::mutex> sending(c->SendMutex);
        if (!opening.empty()) SendAll(s, opening, 1000);
    }
    std::vector<char> buffer(16384);
    std::vector<uint8_t> data;
    if (s != INVALID_SOCKET) {
        // Until the link is open for the program, what comes waits in the
        // queue untold.
        c->Negotiating = true;
        if (!held.empty()) Take(*c, reinterpret_cast<const uint8_t*>(held.data()), held.size(), data);
        const bool settled = !c->Codec || SettleLine(*c, s, buffer, data, error);
        c->Negotiating = false;
        if (!settled) {
            std::lock_guard<std::mutex> sending(c->SendMutex);
            {
                std::lock_guard<std::mutex> lock(c->Mutex);
                c->Socket = INVALID_SOCKET;
                c->Connected = false;
            }
            closesocket(s);
            s = INVALID_SOCKET;
            c->Error = error > 0 ? error : WSAECONNRESET;
        }
    }
    c->Finished = true;
    SetEvent(c->DoneEvent);
    c->Post(c->Setup.OpenedMessage);
    if (s == INVALID_SOCKET) return;

    if (c->Setup.Queue->Size() > 0) c->PostEvent();
    // Bytes that came with the connection are read before the first wait.
    bool open = ReadAvailable(*c, buffer, data, error);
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
        // A send of the writer's that is under way ends before the socket
        // closes: it never sends on a handle closed (or reused) under it.
        std::lock_guard<std::mutex> sending(c->SendMutex);
        {
            std::lock_guard<std::mutex> lock(c->Mutex);
            c->Socket = INVALID_SOCKET;
        }
        closesocket(s);
    }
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

bool TNetConnection::LineUnsettled() const
{
    return Connected() && context_->LineUnsettled;
}

std::string TNetConnection::RefusalWords() const
{
    return Refused() ? context_->RefusalWords : std::string();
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
    if (!data || count <= 0) return 0;
    const std::string bytes(static_cast<const char*>(data), static_cast<size_t>(count));
    return SendData(bytes, timeoutMs, nullptr) == TSendResult::Sent ? count : 0;
}

TNetConnection::TSendResult TNetConnection::SendData(const std::string& bytes, uint32_t timeoutMs,
                                                     HANDLE stop)
{
    if (!context_) return TSendResult::Failed;
    Context& c = *context_;
    std::lock_guard<std::mutex> sending(c.SendMutex);
    SOCKET socket = INVALID_SOCKET;
    std::string wire;
    {
        std::lock_guard<std::mutex> lock(c.Mutex);
        socket = c.Socket;
        if (socket == INVALID_SOCKET) return TSendResult::Failed;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        wire = c.Codec ? c.Codec->Encode(data, bytes.size()) : bytes;
    }
    const size_t sent = SendAll(socket, wire, timeoutMs, stop);
    if (sent == wire.size()) return TSendResult::Sent;
    if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return TSendResult::Stopped;
    return sent == 0 ? TSendResult::NotTaken : TSendResult::Cut;
}

bool TNetConnection::SetControl(uint8_t code)
{
    if (!context_) return false;
    Context& c = *context_;
    std::lock_guard<std::mutex> sending(c.SendMutex);
    SOCKET socket = INVALID_SOCKET;
    {
        std::lock_guard<std::mutex> lock(c.Mutex);
        if (!c.Codec || c.Codec->ComPort() != TTelnetCodec::TComPort::Accepted) return false;
        socket = c.Socket;
    }
    if (socket == INVALID_SOCKET) return false;
    const std::string command = TTelnetCodec::SetControl(code);
    return SendAll(socket, command, 1000) == command.size();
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
