#include "components/serial/serial_port_win.h"

// Threading design: see serial_reader_win.h. Everything here runs on the
// thread that created the component; the receive queue is shared with the
// reader and locks itself.

#include <algorithm>

#include "components/core/exception_handler.h"
#include "components/serial/port_closer_win.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_line_errors.h"
#include "components/serial/serial_port_names.h"
#include "components/serial/serial_reader_win.h"
#include "components/serial/serial_writer_win.h"
#include "components/core/syserror_win.h"
#include "components/core/sysutils.h"
#include "components/core/window_messages_win.h"

namespace {

constexpr UINT kEventMessage = kSerialEventMessage;
constexpr UINT kFailMessage = kSerialFailMessage;
const char kWindowClass[] = "SerWedgeSerialPort";

// Bound for a write beyond its own time-outs.
constexpr DWORD kIoWaitMs = 5000;
// How long an open on the calling thread waits for a close of the same port
// before it fails as busy.
constexpr DWORD kCloseWaitMs = TPortCloser::kJoinWaitMs;

// The name the driver opens a port by ("\\?\COM5"), which also tells
// closes and opens of the same port apart from others.
std::string DevicePath(const std::string& portName)
{
    return "\\\\?\\" + portName;
}

void ShowErrorBox(const std::string& text, const std::string& caption)
{
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

} // namespace

struct TSerialPort::TWriteIo {
    OVERLAPPED Overlapped{};
    TWinHandle Done = MakeEvent(true);
};

TSerialPort::TSerialPort(TComponent* owner, TCommDriver* driver)
    : TQueuedLink(owner, kEventMessage), driver_(driver ? *driver : SystemCommDriver())
{
    ErrorBox = ShowErrorBox;
    dcb_.DCBlength = sizeof(DCB);
    dcb_.BaudRate = CBR_9600;
    dcb_.fBinary = 1;
    dcb_.fTXContinueOnXoff = 1;
    dcb_.ByteSize = 8;
    dcb_.Parity = NOPARITY;
    dcb_.StopBits = ONESTOPBIT;
    dcb_.XonChar = 0x11;
    dcb_.XoffChar = 0x13;
    UpdateFlowControl();

    window_ = THiddenWindow(kWindowClass, WindowProc, this);
}

TSerialPort::~TSerialPort()
{
    *alive_ = false;
    CancelOpen();
    SetDataProcessor(nullptr);
    // Closed without events: the owner and the sinks may be half destroyed.
    if (active_) {
        ++generation_;
        writer_.reset();
        if (queue_) queue_->CloseForProgram();
        HandOverClose();
        active_ = false;
    }
    // The program may be ending: its ports are closed before it goes. Each
    // closer is waited for (bounded: a driver that never lets go is left to
    // the process's end).
    closers_.clear();
    window_ = THiddenWindow();
    SendFreeNotifications();
}

LRESULT CALLBACK TSerialPort::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == kEventMessage || msg == kFailMessage || msg == kSerialOpenedMessage) {
        auto* self = WindowOwner<TSerialPort>(wnd);
        if (self) {
            try {
                if (msg == kEventMessage)
                    self->HandleReceiveEvent(wp);
                else if (msg == kFailMessage)
                    self->HandleDeviceFailure(wp);
                else
                    self->HandleOpenDone(wp);
            } catch (...) {
                HandleCurrentException();
            }
        }
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

// --- the port -------------------------------------------------------------

std::string TSerialPort::PortName() const
{
    return ComPortName(portNumber_);
}

void TSerialPort::SetActive(bool value)
{
    if (!value) CancelOpen();
    if (value == active_) return;
    if (value)
        OpenPort();
    else
        ClosePort(crRequested);
}

void TSerialPort::SetPortNumber(int value)
{
    if (value < 1) throw Exception("Invalid port number " + std::to_string(value));
    if (value == portNumber_) return;
    CancelOpen();
    const bool wasOpen = active_;
    if (wasOpen) ClosePort(crPortChange);
    portNumber_ = value;
    NotifyMedium(mekPortChanged);
    if (!wasOpen) return;
    if (ReopenWaitMs == INFINITE)
        OpenPort();
    else
        BeginOpen(ReopenWaitMs);
}

void TSerialPort::FailOpen(TWinHandle& port, DWORD error)
{
    port.Reset();
    const std::string message = "Device \"" + PortName() + "\" Open Error !!!\r" + SysErrorMessage(error);
    LogLine(dlSimple, FatalLine(error, kFatalOpen, message));
    throw Exception(message);
}

TPortOpenSettings TSerialPort::OpenSettings()
{
    UpdateFlowControl();
    TPortOpenSettings settings;
    settings.Path = DevicePath(PortName());
    settings.InQueue = InputBufferSize;
    settings.OutQueue = OutputBufferSize;
    settings.Dcb = dcb_;
    settings.Timeouts = timeouts_;
    settings.Mask = EV_RXCHAR;
    settings.CloseWaitMs = CloseWaitMs;
    return settings;
}

// Forgets the closes that have finished and left no late bytes (those with
// late bytes wait for the next open of their port); the Done events of the
// closes of the port at path that are still going on.
std::vector<HANDLE> TSerialPort::PendingCloses(const std::string& path)
{
    std::erase_if(closers_, [](const std::unique_ptr<TPortCloser>& c) {
        return c->Finished() && (!c->Queue() || c->Queue()->Size() == 0);
    });
    std::vector<HANDLE> closes;
    for (const auto& closer : closers_)
        if (closer->Path() == path && !closer->Finished() && closes.size() < MAXIMUM_WAIT_OBJECTS)
            closes.push_back(closer->Done());
    return closes;
}

size_t TSerialPort::ClosesPending() const
{
    return static_cast<size_t>(
        std::count_if(closers_.begin(), closers_.end(), [](const auto& c) { return !c->Finished(); }));
}

// The reader has been told to stop and the queue closed for the program;
// waiting for the reader and closing the handle are the closer's.
void TSerialPort::HandOverClose()
{
    closers_.push_back(std::make_unique<TPortCloser>(driver_, std::move(reader_), std::move(queue_),
                                                     std::move(port_), DevicePath(PortName())));
}

// What the reader of an earlier close of the same port read after that
// close goes first into the new queue, as bytes received now (they were
// the driver's when the port closed). The closes have finished: the opener
// (or OpenPort) waited for them.
void TSerialPort::TakeLateBytes(const std::string& path, TReceiveQueue& queue)
{
    const uint32_t now = Now();
    for (auto it = closers_.begin(); it != closers_.end();) {
        if ((*it)->Path() != path || !(*it)->Finished()) {
            ++it;
            continue;
        }
        if ((*it)->Queue())
            for (const TReceivedBlock& block : (*it)->Queue()->TakeLate())
                queue.Push(block.Bytes.data(), block.Bytes.size(), now);
        it = closers_.erase(it);
    }
}

void TSerialPort::OpenPort()
{
    const TPortOpenSettings settings = OpenSettings();
    std::vector<HANDLE> closes = PendingCloses(settings.Path);
    if (!closes.empty() && WaitForMultipleObjects(static_cast<DWORD>(closes.size()), closes.data(), TRUE,
                                                  kCloseWaitMs) != WAIT_OBJECT_0) {
        TWinHandle none;
        FailOpen(none, ERROR_BUSY);
    }
    TWinHandle port(driver_.Open(settings.Path));
    if (!port) FailOpen(port, GetLastError());
    if (!driver_.Setup(port.Get(), InputBufferSize, OutputBufferSize)) FailOpen(port, GetLastError());
    if (!driver_.SetState(port.Get(), dcb_)) FailOpen(port, GetLastError());
    if (!driver_.SetTimeouts(port.Get(), timeouts_)) FailOpen(port, GetLastError());
    if (!driver_.SetMask(port.Get(), EV_RXCHAR)) FailOpen(port, GetLastError());
    StartReading(std::move(port));
}

// No purge: what the driver already holds was sent by the device while the
// port was closed (virtual, Bluetooth and USB ports keep it), and it is
// received like everything that follows; the reader reads it before its
// first wait.
void TSerialPort::StartReading(TWinHandle port)
{
    const uint64_t generation = ++generation_;
    auto queue = std::make_shared<TReceiveQueue>(ReceiveQueueCapacity);
    TakeLateBytes(DevicePath(PortName()), *queue);
    auto reader = std::make_unique<TSerialReader>(
        driver_, port.Get(), window_.Handle(), kEventMessage, kFailMessage, static_cast<WPARAM>(generation),
        queue, TickCount, std::max<size_t>(kMinReadBuffer, InputBufferSize));
    DWORD error = 0;
    if (!window_.Handle()) FailOpen(port, ERROR_INVALID_WINDOW_HANDLE);
    if (!reader->Start(error)) FailOpen(port, error);

    port_ = std::move(port);
    reader_ = std::move(reader);
    queue_ = std::move(queue);
    active_ = true;
    LogLine(dlSimple, "The port " + PortName() + " is opened succesfully");
    // Late bytes of the last close wait in the queue: handed over like any.
    if (queue_->Size() > 0) PostReceiveEvent(generation);
    NotifyMedium(mekOpened);
}

TSerialPort::TOpenStart TSerialPort::BeginOpen(uint32_t waitMs)
{
    if (active_) return TOpenStart::Opened;
    if (!opener_) {
        openError_.clear();
        const TPortOpenSettings settings = OpenSettings();
        opener_ = std::make_unique<TPortOpener>(driver_, settings, window_.Handle(), kSerialOpenedMessage,
                                                ++openerId_, PendingCloses(settings.Path));
    }
    if (WaitForSingleObject(opener_->Done(), waitMs) != WAIT_OBJECT_0) return TOpenStart::Pending;
    FinishOpen(true);
    return TOpenStart::Opened;
}

void TSerialPort::CancelOpen()
{
    if (!opener_) return;
    // An open that has finished and not been taken: its port is closed by a
    // closer like any other, so that a reopen waits for it.
    if (opener_->Finished()) {
        DWORD error = 0;
        TWinHandle port = opener_->Take(error);
        if (port)
            closers_.push_back(std::make_unique<TPortCloser>(driver_, nullptr, nullptr, std::move(port),
                                                             DevicePath(PortName())));
    }
    opener_.reset();
}

void TSerialPort::HandleOpenDone(WPARAM id)
{
    // The message of an open given up, or finished already by BeginOpen's wait.
    if (!opener_ || id != openerId_ || !opener_->Finished()) return;
    FinishOpen(false);
    if (OnOpenDone) OnOpenDone(this);
}

// Takes the finished open's port and starts reading it; a failure is raised
// (raise) or kept in OpenError().
void TSerialPort::FinishOpen(bool raise)
{
    const std::unique_ptr<TPortOpener> opener = std::move(opener_);
    DWORD error = 0;
    TWinHandle port = opener->Take(error);
    try {
        if (!port) FailOpen(port, error);
        StartReading(std::move(port));
    } catch (const std::exception& e) {
        if (raise) throw;
        openError_ = ExceptionMessage(e);
    }
}

void TSerialPort::ClosePort(TCloseReason reason)
{
    if (!active_) return;
    ++generation_;
    writer_.reset(); // a request on its way is given up
    // Closed for the program now; the reader's end and the handle's close
    // follow on the closer's thread (port_closer_win.h).
    if (reader_) reader_->RequestStop();
    // What was received and not handed over goes with the port: the
    // processor starts afresh at the next open. What the ending reader still
    // reads is kept for the next open of this port.
    const size_t dropped = queue_ ? queue_->CloseForProgram() : 0;
    HandOverClose();
    active_ = false;
    if (reason != crDeviceFailure) LogLine(dlSimple, "The port is closed succesfully");
    if (dropped > 0)
        LogLine(dlDetail, std::to_string(dropped) + " received bytes dropped with the closed port");
    AnnounceClose(reason);
}

void TSerialPort::HandleDeviceFailure(WPARAM generation)
{
    if (!active_ || generation != static_cast<WPARAM>(generation_)) return;
    ClosePort(crDeviceFailure);
}

bool TSerialPort::UsesDevice(const std::string& systemName) const
{
    return ComPortNumber(systemName) == portNumber_;
}

void TSerialPort::DeviceRemoved()
{
    // A failure of the reader's wait that follows belongs to this generation
    // and is dropped.
    ClosePort(crDeviceFailure);
}

// --- receiving --------------------------------------------------------------

void TSerialPort::ReceiveMessageTaken()
{
    if (reader_) reader_->MessageTaken();
}

void TSerialPort::ReceiveRoomFreed()
{
    if (reader_) reader_->RoomFreed();
}

void TSerialPort::BlockHandedOver()
{
    if (OnAfterReceive) OnAfterReceive(this);
}

void TSerialPort::TellNotices()
{
    if (!queue_) return;
    const std::shared_ptr<TReceiveQueue> queue = queue_;
    std::vector<std::string> lines;
    if (const uint32_t errors = queue->TakeLineErrors()) lines.push_back(LineErrorLine(PortName(), errors));
    if (queue->TakeFullNotice())
        lines.push_back("Receive queue full (" + std::to_string(queue->Capacity() / 1024) +
                        " KB): reading from " + PortName() + " waits until the program catches up");
    for (const std::string& line : lines) {
        LogLine(dlSimple, line);
        if (OnNotice) OnNotice(this, line);
    }
}

// --- outgoing data --------------------------------------------------------------

// The writer thread starts with the first steps of an open port: a port
// that is only read runs no thread for writing.
bool TSerialPort::SendSteps(TLineSteps steps)
{
    if (!active_) return false;
    if (!writer_) {
        auto writer = std::make_unique<TSerialWriter>(driver_, port_.Get(), window_.Handle(), kFailMessage,
                                                      static_cast<WPARAM>(generation_),
                                                      timeouts_.WriteTotalTimeoutConstant + kIoWaitMs);
        DWORD error = 0;
        if (!writer->Start(error)) return false;
        writer_ = std::move(writer);
    }
    return writer_->Push(std::move(steps));
}

bool TSerialPort::StepsDone() const
{
    return !writer_ || writer_->Idle();
}

int TSerialPort::WriteData(const void* data, int count)
{
    if (!active_ || !data || count <= 0) return 0;
    auto io = std::make_unique<TWriteIo>();
    if (!io->Done) return 0;
    io->Overlapped.hEvent = io->Done.Get();
    if (!driver_.Write(port_.Get(), data, static_cast<DWORD>(count), &io->Overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) return 0;
        const DWORD limit = timeouts_.WriteTotalTimeoutConstant +
                            timeouts_.WriteTotalTimeoutMultiplier * static_cast<DWORD>(count) + kIoWaitMs;
        if (WaitForSingleObject(io->Done.Get(), limit) != WAIT_OBJECT_0) {
            driver_.Cancel(port_.Get());
            if (WaitForSingleObject(io->Done.Get(), kIoWaitMs) != WAIT_OBJECT_0) {
                io.release(); // still the driver's: abandoned, never freed
                return 0;
            }
        }
    }
    DWORD written = 0;
    driver_.Result(port_.Get(), &io->Overlapped, &written);
    return static_cast<int>(written);
}
