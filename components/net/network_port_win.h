#pragma once
// TNetworkPort: a network device (a serial device server's TCP port) as a
// device link (device_link.h, whose rules it keeps), the sibling of
// TSerialPort: opened, closed, lost and held as a COM port is, so that the
// program treats both alike. Received bytes go
// to the attached data processor on the main thread; the sinks registered
// with the medium hear of open (mekOpened) and close (mekClosed).
//
// The address (net_address.h) says the kind: raw TCP hands the bytes over
// as they come; RFC 2217 speaks Telnet with the COM port option and asks
// the server for the line settings given (LineSettings). The program only
// connects out; it never listens.
//
// Threading: see net_connection_win.h and net_writer_win.h. The connection
// (the name look-up included) runs on a thread of its own and never blocks
// the main thread; it reads into the link's receive queue, which the main
// thread hands to the processor whenever no ReceiveHold stands. Requests go
// out on a writer thread of the open link. Everything in this class runs
// on the main thread.
//
// Order of effects
//   BeginOpen(wait):   the attempt begins; Opened when it connected within
//                      wait (mekOpened raised), its error raised when it
//                      failed within wait, Pending otherwise (OnOpenDone
//                      follows). An attempt ends after ConnectTimeoutMs at
//                      the latest, whatever the look-up does.
//   SetActive(true):   BeginOpen waiting for the whole attempt.
//   SetActive(false):  the connection thread told to end (the socket is
//                      closed there); log "Comm: The connection to X is
//                      closed"; OnClose; mekClosed. Returns at once.
//   lost:              the server closed or reset the connection, or its
//                      keepalive went unanswered: what was received is
//                      handed over first (unless held), then closed as above
//                      with CloseReason() crDeviceFailure and the log line
//                      "Comm: Connection to X lost: <why>".
//   COM port option:   OnComPortRefused once per connection when the
//                      server refuses it (the line is used as it is).

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "components/net/com_line_settings.h"
#include "components/net/net_address.h"
#include "components/serial/queued_link_win.h"

class TNetConnection;
class TNetWriter;

class TNetworkPort : public TQueuedLink {
public:
    static constexpr uint32_t kConnectTimeoutMs = 5000;
    // A silent server is probed after 5 s, then every second; the system
    // gives up after its count of probes (10 on Windows), about 15 s.
    static constexpr uint32_t kKeepAliveTimeMs = 5000;
    static constexpr uint32_t kKeepAliveIntervalMs = 1000;
    static constexpr uint32_t kWriteTimeoutMs = 1000;

    explicit TNetworkPort(TComponent* owner = nullptr);
    ~TNetworkPort() override;
    const char* ClassName() const override { return "TNetworkPort"; }

    // --- the device -----------------------------------------------------------
    const TNetAddress& Address() const { return address_; }
    // Closes an open link first (crPortChange); it stays closed.
    void SetAddress(const TNetAddress& address);
    // "scale-1:4001".
    std::string DisplayName() const override { return address_.Display(); }
    // Asked of an RFC 2217 server at each connection.
    TComLineSettings LineSettings;
    // The time limit of an attempt (name look-up and connect).
    uint32_t ConnectTimeoutMs = kConnectTimeoutMs;
    // A server that closes a connection within this moment of taking it
    // refused it (server_refusal.h): below the main window's wait for an
    // open, so that a link is not told "connecting" for it.
    static constexpr uint32_t kFirstMomentMs = 200;
    uint32_t FirstMomentMs = kFirstMomentMs;

    // --- open and close (Active(): queued_link_win.h) -------------------------
    void SetActive(bool value) override;
    TOpenStart BeginOpen(uint32_t waitMs) override;
    bool Opening() const override { return opening_ != nullptr; }
    // Gives a pending attempt up without OnOpenDone.
    void CancelOpen() override;
    // After a failed attempt: "Device \"scale-1:4001\" Open Error !!!\r" and
    // the reason.
    const std::string& OpenError() const override { return openError_; }
    // The last failed attempt was refused by the server (nothing listens,
    // or it serves one client and has one).
    bool OpenRefused() const { return openRefused_; }
    // What the server said when it took the connection only to close it
    // at once ("Port's device already in use"); empty when it said nothing
    // or refused outright. Never device data.
    const std::string& OpenRefusalWords() const { return refusalWords_; }

    // A network device has no removal notice of the system: nothing to do.
    void DeviceRemoved() override {}

    // --- received data (DataProcessor, OnNotice, ErrorBox, ReceiveHold:
    // device_link.h; Log, TickCount, ReceiveQueueCapacity, ReceiveQueued,
    // ReceivedTick, ReceivedAgeMs, MessageWindow: queued_link_win.h) ------------
    // The server refused the COM port option on this connection.
    TNotifyEvent OnComPortRefused;

    // The COM port option on the open connection: answered yes, no, or not
    // (yet, or a raw link).
    enum class TComPortState : uint8_t { NotAnswered, Accepted, Refused };
    TComPortState ComPortState() const;

    // Outgoing data (encoded for Telnet); the count written, 0 when closed.
    int WriteData(const void* data, int count) override;
    // A request's steps for the link's writer thread (net_writer_win.h),
    // started with the first request of an open link: false when closed or
    // while the request before is still going out. A request the server
    // does not take within kWriteTimeoutMs is dropped and told, once until
    // one goes through again ("Request not sent: scale-1:4001 does not take
    // data", in the log and OnNotice).
    bool SendSteps(TLineSteps steps) override;
    bool StepsDone() const override;

protected:
    void ReceiveMessageTaken() override;
    void ReceiveRoomFreed() override;
    void TellNotices() override;

private:
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    void StartAttempt();
    void FinishOpen(bool raise);
    void HandleOpened(WPARAM generation);
    void HandleFailure(WPARAM generation, int error);
    void HandleWriteNotice(WPARAM generation, LPARAM notice);
    void HandleTimeLimit();
    void ClosePort(TCloseReason reason);
    [[noreturn]] void Fail(const std::string& reason);

    TNetAddress address_;
    std::shared_ptr<TNetConnection> connection_; // the open one (its writer holds it too)
    std::unique_ptr<TNetWriter> writer_;         // of the open one, from its first request
    std::unique_ptr<TNetConnection> opening_;    // an attempt going on
    std::string openError_;
    bool openRefused_ = false;
    std::string refusalWords_;
    bool comPortTold_ = false;
    bool lineTold_ = false;
};
