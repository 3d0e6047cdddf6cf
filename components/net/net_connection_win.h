#pragma once
// The connection thread of a network link: one per attempt, alive from the
// name look-up to the close.
//
// Threading design
// ----------------
// The thread looks the host up (getaddrinfo, which cannot be interrupted),
// connects to each address it got in turn, each within its share of the
// one time limit (address_share.h)
// (non-blocking connect, waited for with WSAEventSelect), and once
// connected sets the TCP keepalive (SIO_KEEPALIVE_VALS) and reads: every
// byte that arrives is pushed, with its arrival tick, into the program's
// receive queue (components/serial/receive_queue.h), as the serial port's
// reader does. With Telnet, the thread also decodes what arrives (the
// codec's answers go back at once) and sends the opening negotiation; the
// attempt is over only once the line is set (or refused, or its time
// passed), so that the link opens for the program with its line ready.
//
// It tells the component's hidden window by posted messages, each carrying
// the attempt's generation in WPARAM: OpenedMessage once the attempt is over
// (connected or not; Done() is set at the same time), EventMessage after
// pushes (at most one waiting: MessageTaken, as with the serial reader) and
// when the COM port option was answered, FailMessage with the Winsock error
// (0 for a close by the server) when an established connection is lost. It
// never touches the component.
//
// Stop() (main thread) signals the stop event and returns at once: closing
// never waits for the network. The thread wakes from any of its waits,
// closes the socket and ends; a thread still in the name look-up ends when
// that returns. The state both sides use lives in a reference-counted
// context, so it outlives whichever ends first; the thread is detached.
// Writes (the link's writer thread, net_writer_win.h) and the thread's own
// answers take turns at the socket under the context's send mutex; the
// codec and the socket handle are under its other mutex, never held while
// a send waits for room, so that reading goes on meanwhile.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "components/net/net_address.h"
#include "components/net/telnet_codec.h"
#include "components/serial/receive_queue.h"

struct TNetConnectionSetup {
    TNetAddress Address;
    TComLineSettings Line;            // asked for with RFC 2217
    uint32_t ConnectTimeoutMs = 5000; // look-up and connect together
    uint32_t FirstMomentMs = 200;     // a close within it is a refusal
    uint32_t KeepAliveTimeMs = 5000;  // silence before the first probe
    uint32_t KeepAliveIntervalMs = 1000;
    HWND Window = nullptr;
    UINT OpenedMessage = 0;
    UINT EventMessage = 0;
    UINT FailMessage = 0;
    WPARAM Generation = 0;
    std::shared_ptr<TReceiveQueue> Queue;
    std::function<uint32_t()> TickCount; // GetTickCount when empty
};

class TNetConnection {
public:
    // Starts the thread; false with the Win32 error when it cannot.
    bool Start(const TNetConnectionSetup& setup, DWORD& error);
    ~TNetConnection();

    // Set once the attempt is over, connected or not.
    HANDLE Done() const;
    bool Finished() const;
    // After Done: whether it connected, and why not (the Winsock error,
    // and whether the server refused).
    bool Connected() const;
    int Error() const;
    bool Refused() const;
    // What a server that took the connection only to close it said
    // (server_refusal.h); empty when it said nothing or refused outright.
    std::string RefusalWords() const;
    // An RFC 2217 connection opened without its line ready: the server did
    // not answer the COM port option and the line settings in time.
    bool LineUnsettled() const;
    bool TimedOut() const;
    bool HostUnknown() const;

    void MessageTaken();
    void RoomFreed();
    // Sends data for the device (encoded for Telnet); the count sent, 0
    // when not connected or when the connection does not take it in time.
    int Write(const void* data, int count, uint32_t timeoutMs);
    // The same for a request's bytes, from the link's writer thread: Sent
    // whole; NotTaken when the connection took none of them within
    // timeoutMs (its server does not read); Cut when it took only a part;
    // Stopped when stop was signalled meanwhile; Failed when not connected.
    enum class TSendResult : uint8_t { Sent, NotTaken, Cut, Stopped, Failed };
    TSendResult SendData(const std::string& bytes, uint32_t timeoutMs, HANDLE stop);
    // RFC 2217 SET-CONTROL with a code of the option (break, DTR, RTS on or
    // off); false on a raw link or while the server has not taken the option.
    bool SetControl(uint8_t code);
    // The COM port option's state (Asked for raw links: never answered).
    TTelnetCodec::TComPort ComPort() const;
    // The line settings the server confirmed, when it confirmed them all.
    bool ServerLine(TComLineSettings& line) const;
    // Tells the thread to end; returns at once.
    void Stop();

    struct Context;

private:
    std::shared_ptr<Context> context_;
};

// Winsock started once for the process (never stopped: threads of
// abandoned look-ups may still run at the end).
bool StartWinsock();
