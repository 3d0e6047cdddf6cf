/*
 * Runs a network link on the main thread, while the connection's thread and the writer's thread do
 * the waiting. An attempt lives in opening_ until FinishOpen either moves it to connection_ or
 * turns its result into an error text. The threads report by messages to a hidden window, and
 * WindowProc passes each to its handler. Each attempt gets a new generation number, and giving up
 * or closing raises it again, so messages still waiting from an earlier state no longer match and
 * are ignored. Handlers of events may close the port, which is why state is tested again after
 * some of them.
 */
#include "components/net/network_port_win.h"

#include <winsock2.h>

#include <exception>

#include "components/core/exception_handler.h"
#include "components/core/syserror_win.h"
#include "components/core/sysutils.h"
#include "components/core/window_messages_win.h"
#include "components/net/net_connection_win.h"
#include "components/net/net_writer_win.h"

namespace {

constexpr char kNetworkWindowClass[] = "SerWedgeNetworkPortWindow";
// The attempt's time limit, on the message window; a little later than the
// thread's own, which ends the connect waits.
constexpr UINT_PTR kTimeLimitTimer = 1;
// With a limit of 5000 ms the timer fires at 5500 ms, so the thread's own result normally comes
// first.
constexpr uint32_t kTimeLimitMarginMs = 500;

// Zero is not a Winsock error here: it stands for a close by the server.
std::string LossText(int error)
{
    switch (error) {
    case 0: return "closed by the server";
    case WSAECONNRESET:
    case WSAECONNABORTED: return "reset by the server";
    case WSAETIMEDOUT:
    case WSAENETRESET: return "no answer from the server";
    default: return SysErrorMessage(static_cast<unsigned long>(error));
    }
}

} // namespace

TNetworkPort::TNetworkPort(TComponent* owner) : TQueuedLink(owner, kNetEventMessage)
{
    window_ = THiddenWindow(kNetworkWindowClass, WindowProc, this);
}

TNetworkPort::~TNetworkPort()
{
    *alive_ = false;
    // The threads are only signalled, not waited for. Each Stop has to come before its reset, as a
    // thread holds references of its own and would not end just because the port lets go.
    CancelOpen();
    SetDataProcessor(nullptr);
    // Closed without events: the owner and the sinks may be half destroyed.
    if (writer_) writer_->Stop();
    writer_.reset();
    if (connection_) connection_->Stop();
    connection_.reset();
    active_ = false;
    window_ = THiddenWindow();
    SendFreeNotifications();
}

LRESULT CALLBACK TNetworkPort::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == kNetOpenedMessage || msg == kNetEventMessage || msg == kNetFailMessage ||
        msg == kNetWriteMessage || (msg == WM_TIMER && wp == kTimeLimitTimer)) {
        auto* self = WindowOwner<TNetworkPort>(wnd);
        if (!self) return 0;
        // An exception must not travel back through the system's window call, so whatever a
        // handler throws ends here.
        try {
            if (msg == kNetOpenedMessage)
                self->HandleOpened(wp);
            else if (msg == kNetEventMessage)
                self->HandleReceiveEvent(wp);
            else if (msg == kNetFailMessage)
                self->HandleFailure(wp, static_cast<int>(lp));
            else if (msg == kNetWriteMessage)
                self->HandleWriteNotice(wp, lp);
            else
                self->HandleTimeLimit();
        } catch (...) {
            HandleCurrentException();
        }
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

// --- the device ------------------------------------------------------------------

void TNetworkPort::SetAddress(const TNetAddress& address)
{
    // Setting the same address again leaves an open link or a running attempt alone.
    if (address == address_) return;
    CancelOpen();
    if (active_) ClosePort(crPortChange);
    address_ = address;
    NotifyMedium(mekPortChanged);
}

// --- open and close ------------------------------------------------------------------

void TNetworkPort::SetActive(bool value)
{
    if (!value) {
        CancelOpen();
        ClosePort(crRequested);
        return;
    }
    if (active_) return;
    // This waits on the calling thread. A failed attempt throws from within BeginOpen, so only a
    // missing result is dealt with below.
    if (BeginOpen(ConnectTimeoutMs + kTimeLimitMarginMs) == TOpenStart::Pending) {
        // The name look-up did not come back in time.
        CancelOpen();
        openError_ = "Device \"" + DisplayName() + "\" Open Error !!!\rNo answer within " +
                     std::to_string(ConnectTimeoutMs / 1000) + " seconds";
        throw Exception(openError_);
    }
}

void TNetworkPort::StartAttempt()
{
    if (address_.Host.empty() || address_.Port == 0) Fail("No network address");
    if (!window_.Handle()) Fail(SysErrorMessage(ERROR_INVALID_WINDOW_HANDLE));
    TNetConnectionSetup setup;
    setup.Address = address_;
    setup.Line = LineSettings;
    setup.ConnectTimeoutMs = ConnectTimeoutMs;
    setup.FirstMomentMs = FirstMomentMs;
    setup.KeepAliveTimeMs = kKeepAliveTimeMs;
    setup.KeepAliveIntervalMs = kKeepAliveIntervalMs;
    setup.Window = window_.Handle();
    setup.OpenedMessage = kNetOpenedMessage;
    setup.EventMessage = kNetEventMessage;
    setup.FailMessage = kNetFailMessage;
    // Raised before the thread starts, so messages of earlier attempts cannot match this one.
    setup.Generation = static_cast<WPARAM>(++generation_);
    // A new queue for each attempt: a thread given up but still running keeps its own queue and
    // cannot add bytes to this one.
    setup.Queue = std::make_shared<TReceiveQueue>(ReceiveQueueCapacity);
    setup.TickCount = TickCount;
    auto attempt = std::make_unique<TNetConnection>();
    DWORD error = 0;
    if (!attempt->Start(setup, error)) Fail(SysErrorMessage(error));
    openError_.clear();
    openRefused_ = false;
    refusalWords_.clear();
    queue_ = setup.Queue;
    opening_ = std::move(attempt);
    SetTimer(window_.Handle(), kTimeLimitTimer, ConnectTimeoutMs + kTimeLimitMarginMs, nullptr);
}

// Joins an attempt already under way instead of starting a second one. With waitMs 0 it only
// looks: Pending then means that HandleOpened or HandleTimeLimit brings the result later. Opened
// is returned only for a connected port, since a failure throws.
TNetworkPort::TOpenStart TNetworkPort::BeginOpen(uint32_t waitMs)
{
    if (active_) return TOpenStart::Opened;
    if (!opening_) StartAttempt();
    if (WaitForSingleObject(opening_->Done(), waitMs) != WAIT_OBJECT_0) return TOpenStart::Pending;
    FinishOpen(true);
    return TOpenStart::Opened;
}

void TNetworkPort::CancelOpen()
{
    // Without an attempt queue_ may belong to the open connection, so it must not be released
    // here.
    if (!opening_) return;
    KillTimer(window_.Handle(), kTimeLimitTimer);
    opening_->Stop();
    opening_.reset();
    queue_.reset();
    ++generation_;
}

void TNetworkPort::HandleOpened(WPARAM generation)
{
    // The message of an attempt given up, or finished already by BeginOpen.
    if (!opening_ || generation != static_cast<WPARAM>(generation_) || !opening_->Finished()) return;
    // Nobody is waiting in a call for this result, so a failure is not thrown but kept in
    // openError_ for the OnOpenDone handler.
    FinishOpen(false);
    if (OnOpenDone) OnOpenDone(this);
}

void TNetworkPort::HandleTimeLimit()
{
    // A window timer repeats until it is killed.
    KillTimer(window_.Handle(), kTimeLimitTimer);
    // An attempt that has finished is left to its opened message, which is on its way.
    if (!opening_ || opening_->Finished()) return;
    CancelOpen();
    openError_ = "Device \"" + DisplayName() + "\" Open Error !!!\rNo answer within " +
                 std::to_string(ConnectTimeoutMs / 1000) + " seconds";
    LogLine(dlSimple, openError_);
    if (OnOpenDone) OnOpenDone(this);
}

// Does not return: it keeps and logs the text, then throws, so callers need no return after it.
void TNetworkPort::Fail(const std::string& reason)
{
    openError_ = "Device \"" + DisplayName() + "\" Open Error !!!\r" + reason;
    LogLine(dlSimple, openError_);
    throw Exception(openError_);
}

// Needs an attempt whose Done event is set. raise decides whether a failure reaches the caller as
// an exception or is only logged and kept.
void TNetworkPort::FinishOpen(bool raise)
{
    KillTimer(window_.Handle(), kTimeLimitTimer);
    // Taken out of opening_ first, so that code run from the events below finds no attempt
    // pending.
    std::unique_ptr<TNetConnection> attempt = std::move(opening_);
    if (attempt->Connected()) {
        // The generation stays as it is: the same thread goes on reading and posts with the number
        // it was given at the start.
        connection_ = std::move(attempt);
        active_ = true;
        comPortTold_ = false;
        lineTold_ = false;
        LogLine(dlSimple, "The connection to " + DisplayName() + " is opened");
        if (connection_->LineUnsettled()) {
            const std::string line = DisplayName() + " did not answer the line settings within 2 seconds";
            LogLine(dlSimple, line);
            if (OnNotice) OnNotice(this, line);
        }
        NotifyMedium(mekOpened);
        return;
    }
    queue_.reset();
    openRefused_ = attempt->Refused();
    refusalWords_ = attempt->RefusalWords();
    std::string reason;
    if (!refusalWords_.empty())
        reason = "The server refused the connection: " + refusalWords_;
    else if (openRefused_)
        reason = "The server refused the connection (busy or closed)";
    else if (attempt->TimedOut())
        reason = "No answer within " + std::to_string(ConnectTimeoutMs / 1000) + " seconds";
    else if (attempt->HostUnknown())
        reason = "The host name \"" + address_.Host + "\" is not known";
    else
        reason = SysErrorMessage(static_cast<unsigned long>(attempt->Error()));
    // Fail is called for its log line and openError_; its exception goes on only when raise is
    // set.
    try {
        Fail(reason);
    } catch (const std::exception&) {
        if (raise) throw;
    }
}

// Does nothing on a closed port, so it can be called without asking first.
void TNetworkPort::ClosePort(TCloseReason reason)
{
    if (!active_) return;
    // From here on, messages the two threads have already posted are out of date.
    ++generation_;
    if (writer_) writer_->Stop(); // a request on its way is given up
    writer_.reset();
    connection_->Stop(); // the socket closes on the connection's thread
    connection_.reset();
    active_ = false;
    const size_t dropped = queue_ ? queue_->Clear() : 0;
    queue_.reset();
    // A lost connection was already logged by HandleFailure, with its cause.
    if (reason != crDeviceFailure) LogLine(dlSimple, "The connection to " + DisplayName() + " is closed");
    if (dropped > 0)
        LogLine(dlDetail, std::to_string(dropped) + " received bytes dropped with the closed connection");
    // Comes last, when the members already describe a closed port, so whatever it runs sees the
    // final state.
    AnnounceClose(reason);
}

void TNetworkPort::HandleFailure(WPARAM generation, int error)
{
    if (!active_ || generation != static_cast<WPARAM>(generation_)) return;
    // What the server sent before it went is device data like any other:
    // handed over before the close, unless it is held.
    const std::shared_ptr<bool> alive = alive_;
    // Delivery runs program code, which may delete the port, close it or open it again. Hence the
    // copy of alive_, tested before any member is touched, and the generation test after each
    // round: if the loss came for generation 7 and a handler closes the port, generation_ is 8 and
    // the second close is skipped. Bytes that are held, or left because a delivery is already
    // running further up the stack, are dropped and counted by ClosePort.
    while (!ReceiveHeld() && !receiving_ && queue_ && queue_->Size() > 0) {
        receiving_ = true;
        try {
            DeliverQueued(generation_);
        } catch (...) {
            if (*alive) receiving_ = false;
            throw;
        }
        if (!*alive) return;
        receiving_ = false;
        if (!active_ || generation != static_cast<WPARAM>(generation_)) return;
    }
    LogLine(dlSimple, "Connection to " + DisplayName() + " lost: " + LossText(error));
    ClosePort(crDeviceFailure);
}

// --- received data -------------------------------------------------------------------

void TNetworkPort::ReceiveMessageTaken()
{
    // Lets the thread post its next event message, as only one may be waiting. The connection may
    // already be gone by then.
    if (connection_) connection_->MessageTaken();
}

void TNetworkPort::ReceiveRoomFreed()
{
    if (connection_) connection_->RoomFreed();
}

void TNetworkPort::TellNotices()
{
    if (!connection_ || !queue_) return;
    if (queue_->TakeFullNotice()) {
        const std::string line = "Receive queue full (" + std::to_string(queue_->Capacity() / 1024) +
                                 " KB): reading from " + DisplayName() +
                                 " waits until the program catches up";
        LogLine(dlSimple, line);
        if (OnNotice) OnNotice(this, line);
    }
    if (!comPortTold_ && connection_->ComPort() == TTelnetCodec::TComPort::Refused) {
        // Set before the event, so that a call made from within the handler does not report the
        // refusal twice.
        comPortTold_ = true;
        LogLine(dlSimple, DisplayName() + " does not take line settings (RFC 2217 refused)");
        if (OnComPortRefused) OnComPortRefused(this);
        if (!active_) return;
    }
    TComLineSettings line;
    // ServerLine stays false until the server has confirmed every setting, so this is tried again
    // on later calls and logged once per connection.
    if (!lineTold_ && connection_ && connection_->ServerLine(line)) {
        lineTold_ = true;
        LogLine(dlDetail, "The line of " + DisplayName() + " is set to " + ComLineSettingsText(line));
    }
}

TNetworkPort::TComPortState TNetworkPort::ComPortState() const
{
    if (!connection_) return TComPortState::NotAnswered;
    switch (connection_->ComPort()) {
    case TTelnetCodec::TComPort::Accepted: return TComPortState::Accepted;
    case TTelnetCodec::TComPort::Refused: return TComPortState::Refused;
    // Also the lasting state of a raw link, which never asks.
    case TTelnetCodec::TComPort::Asked: break;
    }
    return TComPortState::NotAnswered;
}

// False means the request was not accepted: no connection, no writer thread, or an earlier request
// still going out.
bool TNetworkPort::SendSteps(TLineSteps steps)
{
    if (!active_ || !connection_) return false;
    // The writer is made with the first request and bound to this connection and its generation.
    // It is kept only once its thread runs, so after a failed start the next request tries again.
    if (!writer_) {
        auto writer = std::make_unique<TNetWriter>(connection_, window_.Handle(), kNetWriteMessage,
                                                   static_cast<WPARAM>(generation_), kWriteTimeoutMs);
        DWORD error = 0;
        if (!writer->Start(error)) return false;
        writer_ = std::move(writer);
    }
    return writer_->Push(std::move(steps));
}

bool TNetworkPort::StepsDone() const
{
    // No writer means that no request was handed over on this connection.
    return !writer_ || writer_->Idle();
}

void TNetworkPort::HandleWriteNotice(WPARAM generation, LPARAM notice)
{
    if (!active_ || generation != static_cast<WPARAM>(generation_)) return;
    // Only the return to normal is told apart; any other notice counts as a request not taken.
    if (notice == nwTakenAgain) {
        LogLine(dlDetail, DisplayName() + " takes data again");
        return;
    }
    const std::string line = "Request not sent: " + DisplayName() + " does not take data";
    LogLine(dlSimple, line);
    if (OnNotice) OnNotice(this, line);
}

int TNetworkPort::WriteData(const void* data, int count)
{
    if (!active_ || !connection_) return 0;
    // Sends on the calling thread, past the writer and its limit of one request, and may wait up
    // to kWriteTimeoutMs for room.
    return connection_->Write(data, count, kWriteTimeoutMs);
}
