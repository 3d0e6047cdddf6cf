#pragma once
// Where the uinput typing writes its input events: the virtual keyboard
// (uinput_keyboard_linux.h) or any descriptor that takes the kernel's
// struct input_event records (a pipe read by a test).

#include <cstdint>

class TKeyEventSink {
public:
    virtual ~TKeyEventSink() = default;
    // One event (EV_KEY with 1 pressed, 0 released; EV_SYN SYN_REPORT
    // closing a frame). False when it could not be written (the device
    // is gone).
    virtual bool Write(uint16_t type, uint16_t code, int32_t value) = 0;
};

// Writes each event as one struct input_event to fd (not owned), with the
// time of the clock.
class TFdKeyEventSink final : public TKeyEventSink {
public:
    explicit TFdKeyEventSink(int fd) : fd_(fd) {}
    bool Write(uint16_t type, uint16_t code, int32_t value) override;

private:
    int fd_;
};
