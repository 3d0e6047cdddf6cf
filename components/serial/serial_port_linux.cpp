/*
 * Opens, configures and locks a serial device, and carries its bytes from the driver to the data
 * processor in two separate steps. The event loop's watch reads into the receive queue, and a
 * posted call then pops blocks from it and hands them over, so a slow or held processor does not
 * stop the reading until the queue is full. A full queue switches the watch off, and the next
 * popped block switches it on again. Loss of the device is only noted where it is found; the close
 * follows from a posted call. Posted calls hold a weak reference to alive_ and do nothing once the
 * link is destroyed.
 */
#include "components/serial/serial_port_linux.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "components/core/event_loop_linux.h"
#include "components/core/exception_handler.h"
#include "components/core/sysutils.h"
#include "components/serial/port_holder_linux.h"
#include "components/serial/serial_line_errors.h"

namespace {

// Blocks handed over per turn of the loop: timers and signals are served in
// between.
constexpr int kMaxBlocksPerTurn = 16;
constexpr size_t kReadSize = 4096;

struct TBaud {
    uint32_t Rate;
    speed_t Code;
};
constexpr TBaud kBauds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The error text of an open that failed, with the holder of a busy device.
std::string OpenErrorText(const std::string& path, int error)
{
    // The text is fetched first because looking up the holders may change errno. EBUSY comes from
    // an open refused by TIOCEXCL, EWOULDBLOCK from a refused flock.
    std::string text = std::strerror(error);
    if (error == EBUSY || error == EWOULDBLOCK) {
        const std::vector<std::string> holders = PortHolders(path);
        if (!holders.empty()) {
            text += " (held by ";
            for (size_t i = 0; i < holders.size(); ++i) text += (i ? ", " : "") + holders[i];
            text += ")";
        } else {
            text += " (held by another program)";
        }
    }
    return text;
}

// The line settings into the terminal's attributes: raw, no echo, no
// translation of line ends, the receiver on, the modem lines ignored for
// the open.
bool ApplyLine(int fd, const TComLineSettings& line, std::string& problem)
{
    // The device's present attributes are the starting point, so whatever is not changed below
    // stays as the driver has it.
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    cfmakeraw(&tio);
    // Speed code 0 (B0) means hang up and is not in the table, so it can stand for "rate not
    // found".
    speed_t speed = 0;
    for (const TBaud& baud : kBauds)
        if (baud.Rate == line.BaudRate) speed = baud.Code;
    if (!speed) {
        problem = "the baud rate " + std::to_string(line.BaudRate) + " is not one a Linux serial port knows";
        return false;
    }
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // cfmakeraw does not clear the stop bit, odd parity and RTS/CTS flags, so leftovers from an
    // earlier user of the device are cleared before the wanted ones are set.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // The sizes start at 5, so 7 data bits take index 2, CS7. A size outside 5 to 8 becomes 8.
    tio.c_cflag |= kSizes[(line.DataSize < 5 || line.DataSize > 8 ? 8 : line.DataSize) - 5];
    switch (line.Parity) {
    case TComParityCode::None: break;
    case TComParityCode::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case TComParityCode::Even: tio.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is constant, and PARODD selects which: set for mark (1), clear
    // for space (0).
    case TComParityCode::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case TComParityCode::Space: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    // POSIX has two stop bits only; 1.5 (with 5 data bits) is sent as two.
    if (line.StopSize != TComStopCode::One) tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (line.Control == TComFlowCode::Hardware) tio.c_cflag |= CRTSCTS;
    if (line.Control == TComFlowCode::XonXoff) tio.c_iflag |= IXON | IXOFF;
    tio.c_cflag |= CREAD | CLOCAL;
    // A read must wait for at least one byte, which on this non-blocking descriptor means EAGAIN
    // when there is none. With VMIN 0 a quiet line could return 0, which ReadAvailable takes as
    // the end of the device.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

// Keeps the low 32 bits, so the count wraps after about 49.7 days; compare ticks by unsigned
// subtraction only.
uint32_t LinuxTickCount()
{
    return static_cast<uint32_t>(TEventLoop::NowMs());
}

TSerialPortLinux::TSerialPortLinux(TComponent* owner, TEventLoop& loop) : TDeviceLink(owner), loop_(loop) {}

// The flag is cleared first, so that a posted call finds the link dead even while destruction is
// under way. The device is closed directly and not through Close, so neither the log line nor
// AnnounceClose happens here.
TSerialPortLinux::~TSerialPortLinux()
{
    *alive_ = false;
    SendFreeNotifications();
    OnClose = nullptr;
    if (fd_ >= 0) {
        loop_.Unwatch(watch_);
        close(fd_);
        fd_ = -1;
    }
}

void TSerialPortLinux::LogLine(TDetailLevel level, const std::string& text)
{
    if (Log) Log->LogMessage(level, "Comm: " + text);
}

void TSerialPortLinux::SetActive(bool value)
{
    if (value == Active()) return;
    if (value)
        Open();
    else
        Close(crRequested);
}

// The wait time is unused. A failed open leaves through the exception from Open, so Opened is
// returned only when the device is open.
TDeviceLink::TOpenStart TSerialPortLinux::BeginOpen(uint32_t)
{
    SetActive(true);
    return TOpenStart::Opened;
}

void TSerialPortLinux::Open()
{
    openError_.clear();
    // Does not return: it keeps the text for OpenError, logs it and throws. The steps below rely
    // on this and close the descriptor themselves before calling it.
    const auto fail = [this](int code, const std::string& why) {
        openError_ = "Device \"" + Path + "\" Open Error !!!\r" + why;
        LogLine(dlSimple, "Fatal Error: " + std::to_string(code) + ", " + std::to_string(kFatalOpen) + ", " +
                              openError_);
        throw Exception(openError_);
    };
    if (Path.empty()) fail(ENOENT, "No port is set");
    // O_NOCTTY keeps the device from becoming the program's controlling terminal, O_NONBLOCK keeps
    // the open and later reads from stalling the loop, and O_CLOEXEC keeps child programs from
    // inheriting the descriptor and its lock.
    const int fd = open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        fail(error, OpenErrorText(Path, error));
    }
    // Another program that locks the device (as this one does) has it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        close(fd);
        fail(error, OpenErrorText(Path, error));
    }
    // Any other open fails from now on (root's excepted).
    ioctl(fd, TIOCEXCL);
    std::string problem;
    if (!ApplyLine(fd, Line, problem)) {
        const int error = errno ? errno : EINVAL;
        close(fd);
        fail(error, problem);
    }
    // Only now does the link count as active; a failure above leaves fd_ at -1.
    fd_ = fd;
    failed_ = false;
    queue_ = std::make_shared<TReceiveQueue>(ReceiveQueueCapacity);
    serial_icounter_struct counts{};
    // The present counts become the baseline, so errors from before the open are not reported. A
    // driver without TIOCGICOUNT turns the check off.
    countersKept_ = ioctl(fd_, TIOCGICOUNT, &counts) == 0;
    if (countersKept_) {
        const uint32_t now[5] = {static_cast<uint32_t>(counts.frame), static_cast<uint32_t>(counts.overrun),
                                 static_cast<uint32_t>(counts.parity), static_cast<uint32_t>(counts.brk),
                                 static_cast<uint32_t>(counts.buf_overrun)};
        std::memcpy(counters_, now, sizeof counters_);
    }
    watch_ = loop_.Watch(fd_, POLLIN, [this](short revents) { OnReadable(revents); }, true);
    LogLine(dlSimple, "The port " + Path + " is opened succesfully");
    NotifyMedium(mekOpened);
    // What the driver held before the open is read now.
    ReadAvailable();
    ScheduleDelivery();
}

// Blocks still queued are dropped with the queue. The members are reset before AnnounceClose, so
// whoever hears of the close already finds the link inactive and may open it again.
void TSerialPortLinux::Close(TCloseReason reason)
{
    if (fd_ < 0) return;
    loop_.Unwatch(watch_);
    close(fd_);
    fd_ = -1;
    watch_ = 0;
    queue_.reset();
    if (reason != crDeviceFailure) LogLine(dlSimple, "The port is closed succesfully");
    AnnounceClose(reason);
}

void TSerialPortLinux::DeviceRemoved()
{
    Close(crDeviceFailure);
}

void TSerialPortLinux::Failed()
{
    // Nothing more is read; the close itself is the program's work and
    // waits for the loop when a packet is being typed.
    if (failed_) return;
    failed_ = true;
    loop_.Unwatch(watch_);
    watch_ = 0;
    const std::weak_ptr<bool> alive = alive_;
    loop_.Post([this, alive] {
        // The link may have been closed or reopened since the post. Open clears failed_, so an old
        // post does not close a fresh connection.
        if (alive.expired() || !*alive.lock() || !failed_ || fd_ < 0) return;
        // Bytes read before the loss still go first.
        DeliverQueued();
        if (fd_ >= 0 && failed_) Close(crDeviceFailure);
    });
}

void TSerialPortLinux::OnReadable(short revents)
{
    if (revents & POLLIN) ReadAvailable();
    // A hang-up that comes together with data is left to ReadAvailable, which reads the data and
    // meets the end of the device itself.
    if (fd_ >= 0 && !failed_ && (revents & (POLLHUP | POLLERR | POLLNVAL)) && !(revents & POLLIN)) Failed();
    ScheduleDelivery();
}

// Reads until the driver has nothing more, the queue is full or the device is lost.
void TSerialPortLinux::ReadAvailable()
{
    if (fd_ < 0 || failed_) return;
    for (;;) {
        const size_t room = queue_->Room();
        if (room == 0) {
            // Full: the driver keeps the rest (and holds the device back
            // with its flow control) until the queue has room again.
            if (queue_->NoteFull() && OnNotice)
                OnNotice(this, "Receive queue of " + Path + " is full: reading waits for the program");
            loop_.SetWatchEvents(watch_, 0);
            return;
        }
        uint8_t buffer[kReadSize];
        // Never asks for more than the queue can take: with room for 100 bytes, at most 100 leave
        // the driver.
        const ssize_t n = read(fd_, buffer, std::min(room, sizeof buffer));
        if (n > 0) {
            queue_->Push(buffer, static_cast<size_t>(n), LinuxTickCount());
            CheckLineErrors();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        // End of file or EIO: the device has gone.
        Failed();
        return;
    }
}

// Compares the driver's counters with the last look. The order frame, overrun, parity, break,
// buffer overrun must be the same in Open, here and in kBits.
void TSerialPortLinux::CheckLineErrors()
{
    if (!countersKept_) return;
    serial_icounter_struct counts{};
    if (ioctl(fd_, TIOCGICOUNT, &counts) != 0) return;
    const uint32_t now[5] = {static_cast<uint32_t>(counts.frame), static_cast<uint32_t>(counts.overrun),
                             static_cast<uint32_t>(counts.parity), static_cast<uint32_t>(counts.brk),
                             static_cast<uint32_t>(counts.buf_overrun)};
    static constexpr uint32_t kBits[5] = {kLineErrorFraming, kLineErrorOverrun, kLineErrorParity, kLineErrorBreak,
                                          kLineErrorQueueOverflow};
    uint32_t errors = 0;
    for (int i = 0; i < 5; ++i)
        if (now[i] != counters_[i]) errors |= kBits[i];
    std::memcpy(counters_, now, sizeof counters_);
    if (errors) queue_->NoteLineErrors(errors);
}

// At most one delivery is pending at a time. The flag is cleared before DeliverQueued runs, so
// that it can post the next turn itself.
void TSerialPortLinux::ScheduleDelivery()
{
    if (deliveryPosted_ || !queue_ || queue_->Size() == 0) return;
    deliveryPosted_ = true;
    const std::weak_ptr<bool> alive = alive_;
    loop_.Post([this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        deliveryPosted_ = false;
        DeliverQueued();
    });
}

void TSerialPortLinux::ReceiveReleased()
{
    ScheduleDelivery();
}

// Hands over at most kMaxBlocksPerTurn blocks and posts itself again for the rest: 40 waiting
// blocks go as 16, 16 and 8 if nothing holds them. A call made while the processor is still busy,
// as from a nested loop, returns at once; the outer call posts again for what is left.
void TSerialPortLinux::DeliverQueued()
{
    if (!queue_ || receiving_) return;
    if (const uint32_t errors = queue_->TakeLineErrors(); errors && OnNotice)
        OnNotice(this, LineErrorLine(Path, errors));
    const std::weak_ptr<bool> alive = alive_;
    receiving_ = true;
    // queue_ and the hold are looked at again for each block because the processor may close the
    // link or place a hold.
    for (int i = 0; i < kMaxBlocksPerTurn && queue_ && !ReceiveHeld(); ++i) {
        std::optional<TReceivedBlock> block = queue_->Pop();
        if (!block) break;
        if (watch_ && !failed_) loop_.SetWatchEvents(watch_, POLLIN); // room again
        TDataReceiver* processor = DataProcessor();
        // Without a processor the block is discarded, not kept for a later one.
        if (!processor) continue;
        handing_ = true;
        handingTick_ = block->ArrivalTick;
        try {
            bool handled = false;
            processor->ProcessData(block->Bytes.data(), static_cast<int>(block->Bytes.size()), handled);
        } catch (const std::exception& e) {
            // The processor may have destroyed the link before throwing, so this comes before any
            // member is touched.
            if (alive.expired() || !*alive.lock()) return;
            LogLine(dlSimple, "Fatal Error: 0, " + std::to_string(kFatalReceive) + ", " + ExceptionMessage(e));
            if (ErrorBox) ErrorBox(ExceptionMessage(e), "Application Error");
        }
        // The processor may have destroyed the link.
        if (alive.expired() || !*alive.lock()) return;
        handing_ = false;
    }
    receiving_ = false;
    if (queue_ && queue_->Size() > 0 && !ReceiveHeld()) ScheduleDelivery();
}

// There is a tick only while the processor is handling a block; otherwise false, with tick left
// untouched.
bool TSerialPortLinux::ReceivedTick(uint32_t& tick) const
{
    if (!handing_) return false;
    tick = handingTick_;
    return true;
}

uint32_t TSerialPortLinux::ReceivedAgeMs() const
{
    // Unsigned subtraction stays right across the wrap: arrival 0xFFFFFFF0 and now 0x10 give 32
    // ms.
    return handing_ ? LinuxTickCount() - handingTick_ : 0;
}

// Does not wait: the driver may take only part of the data, and the count taken is returned. A
// full driver buffer and an error both give 0.
int TSerialPortLinux::WriteData(const void* data, int count)
{
    if (fd_ < 0 || count <= 0) return 0;
    const ssize_t n = write(fd_, data, static_cast<size_t>(count));
    return n > 0 ? static_cast<int>(n) : 0;
}
