#pragma once
// TSerialPortLinux: a serial device as a device link (device_link.h, whose
// rules it keeps) on Linux: termios in raw mode at the configured line,
// the device locked for this program (flock, then TIOCEXCL, so that
// neither a well-behaved program nor any other open gets it meanwhile).
//
// Threading: none of its own. The device is read, non-blocking, on the
// main thread's event loop (event_loop_linux.h) into the link's receive
// queue (receive_queue.h); the read is a background watch, so that while a
// packet is typed the device's bytes still go into the queue. The queued
// blocks go to the data processor from the loop, in order, one at a time,
// never while a ReceiveHold stands or the processor is handling a block.
//
// What the driver already holds when the device opens is read first (the
// device is not flushed). An unplugged device (end of file, EIO, POLLHUP,
// POLLERR) closes the link as a lost one (crDeviceFailure); the program's
// reconnection opens it again. Line errors (the driver's counters,
// TIOCGICOUNT, where it keeps them) are told once per read that finds
// new ones: "Line error on /dev/ttyUSB0: parity".
//
// Log lines, as the Windows port writes them:
//   "Comm: The port /dev/ttyUSB0 is opened succesfully"
//   "Comm: The port is closed succesfully"
//   "Comm: Fatal Error: 16, 1, Device "/dev/ttyUSB0" Open Error !!!\rDevice or
//    resource busy (held by 1234 (minicom))"

#include <cstdint>
#include <memory>
#include <string>

#include "components/core/device_link.h"
#include "components/log/log_intf.h"
#include "components/net/com_line_settings.h"
#include "components/serial/receive_queue.h"

class TEventLoop;

class TSerialPortLinux final : public TDeviceLink {
public:
    // The "detail" of the fatal error log lines, as on Windows.
    enum : uint32_t { kFatalOpen = 1, kFatalReceive = 2 };

    TSerialPortLinux(TComponent* owner, TEventLoop& loop);
    ~TSerialPortLinux() override;
    const char* ClassName() const override { return "TSerialPortLinux"; }

    // The device and its line; a change takes effect at the next open.
    std::string Path;
    TComLineSettings Line;
    TCustomLogFile* Log = nullptr;
    // The bound of the receive queue, from the next open on.
    size_t ReceiveQueueCapacity = TReceiveQueue::kDefaultCapacity;

    bool Active() const override { return fd_ >= 0; }
    void SetActive(bool value) override;
    // Opening does not wait on Linux: Opened, or the error raised.
    TOpenStart BeginOpen(uint32_t waitMs) override;
    bool Opening() const override { return false; }
    void CancelOpen() override {}
    const std::string& OpenError() const override { return openError_; }
    std::string DisplayName() const override { return Path; }
    bool UsesDevice(const std::string& systemName) const override { return systemName == Path; }
    void DeviceRemoved() override;

    int WriteData(const void* data, int count) override;
    size_t ReceiveQueued() const override { return queue_ ? queue_->Size() : 0; }
    bool ReceivedTick(uint32_t& tick) const override;
    uint32_t ReceivedAgeMs() const override;

protected:
    void ReceiveReleased() override;

private:
    void Open();
    void Close(TCloseReason reason);
    void OnReadable(short revents);
    void ReadAvailable();
    void DeliverQueued();
    void ScheduleDelivery();
    void CheckLineErrors();
    void Failed();
    void LogLine(TDetailLevel level, const std::string& text);

    TEventLoop& loop_;
    int fd_ = -1;
    int watch_ = 0;
    std::string openError_;
    std::shared_ptr<TReceiveQueue> queue_;
    bool receiving_ = false;
    bool deliveryPosted_ = false;
    bool failed_ = false;
    bool handing_ = false;
    uint32_t handingTick_ = 0;
    // The driver's error counters at the last look (frame, overrun,
    // parity, break, buffer overrun); none where it keeps none.
    bool countersKept_ = false;
    uint32_t counters_[5] = {};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The milliseconds of the monotonic clock, wrapping, as the arrival ticks
// of received blocks count them.
uint32_t LinuxTickCount();
