/*
 * Stamps one kernel input event with the current time and writes it.
 */
#include "keys/key_event_sink_linux.h"

#include <linux/input.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

bool TFdKeyEventSink::Write(uint16_t type, uint16_t code, int32_t value)
{
    input_event event{};
    gettimeofday(&event.time, nullptr);
    event.type = type;
    event.code = code;
    event.value = value;
    ssize_t n;
    do n = write(fd_, &event, sizeof event);
    while (n < 0 && errno == EINTR);
    // A short write counts as a failure, like an error.
    return n == static_cast<ssize_t>(sizeof event);
}
