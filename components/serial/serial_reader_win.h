#pragma once
// The event thread of an open serial port.
//
// Threading design
// ----------------
// One reader thread per open port, alive from open to close. It owns the
// port's only WaitCommEvent: overlapped, issued and completed on this one
// long-lived thread (overlapped I/O belongs to the thread that issued it).
// When an event arrives it posts EventMessage to the component's hidden
// window on the main thread and then waits until the main thread calls
// Acknowledge() -- one event in flight at a time, so a slow main thread
// holds the data back in the driver (back-pressure) and received data can
// never overtake itself or re-enter the receive handling.
//
// Before its first wait the thread hands over one event of its own, so that
// the main thread asks the driver how many bytes it holds already
// (ClearCommError, cbInQue) and reads them: a driver signals EV_RXCHAR only
// for bytes that arrive after SetCommMask, so a code the device sent while
// the port was closed (or while it was being opened) would otherwise wait in
// the driver until the next byte came, and be typed with the next scan.
//
// When the wait fails while nobody asked the thread to stop (the device was
// removed), it posts FailMessage with the Win32 error code and waits to be
// stopped. It never touches the component: it knows only the port handle,
// the target window and its own events.
//
// Stop() (main thread) signals the stop event. The reader wakes from either
// of its waits (port event or acknowledgement), ends its pending
// WaitCommEvent with SetCommMask(port, 0) -- the documented way, and the
// one Wine honours (CancelIo does not end a pending WaitCommEvent there) --
// and returns. Stop() waits for that with a bound; the reader's waits all
// include the stop event, so closing never deadlocks with a reader that is
// waiting for the main thread. Messages posted for a generation that has
// since been closed are recognised by their generation number and dropped
// by the component.
//
// The state the thread uses lives in a reference-counted context shared by
// the thread and this object, so it outlives whichever of the two ends
// first.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "components/serial/comm_driver_win.h"
#include "components/serial/serial_handles_win.h"

class TSerialReader {
public:
    // generation travels in WPARAM of both messages; LPARAM carries the event
    // mask (EventMessage) or the Win32 error code (FailMessage).
    // The driver's calls go through driver, which must outlive the thread
    // (the system's driver, or a test's that the test keeps alive).
    TSerialReader(TCommDriver& driver, HANDLE port, HWND target, UINT eventMessage, UINT failMessage,
                  WPARAM generation);
    ~TSerialReader();
    TSerialReader(const TSerialReader&) = delete;
    TSerialReader& operator=(const TSerialReader&) = delete;

    // Starts the thread; false with the Win32 error code when it cannot.
    bool Start(DWORD& error);
    // The main thread has dealt with the last event: wait for the next one.
    void Acknowledge();
    // Tells the thread to stop and waits (bounded) until it has ended.
    void Stop();

    struct Context;

private:
    std::shared_ptr<Context> context_;
    TWinHandle thread_;
};
