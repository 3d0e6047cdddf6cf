#pragma once
// The reader thread of an open serial port.
//
// Threading design
// ----------------
// One reader thread per open port, alive from open to close. It owns the
// port's only WaitCommEvent and every read: overlapped, issued and completed
// on this one long-lived thread (overlapped I/O belongs to the thread that
// issued it). It reads what the driver holds as soon as it is told of it and
// pushes it, with its arrival tick, into the program's receive queue
// (receive_queue.h); the main thread hands the queued bytes to the data
// processor when it may. So the driver's small queue is emptied also while
// the main thread types a packet or shows a box, and a device that ignores
// flow control loses nothing.
//
// After pushing, the thread posts EventMessage to the component's hidden
// window, at most one at a time: the main thread calls MessageTaken() when
// it handles the message, before it looks at the queue, so bytes pushed
// after that look bring a message of their own.
//
// The queue is bounded. When it is full the thread stops reading (the
// driver's flow control, where there is one, then holds the device back),
// notes it once in the queue for the log, and waits until the main thread
// has taken bytes out (RoomFreed) or it is stopped.
//
// Line errors (ClearCommError) never stop the reading: what the driver holds
// after them is read as usual. The first error of a burst -- errors with no
// clean read in between -- is noted in the queue for the log; the rest of
// the burst is not.
//
// Before its first wait the thread reads what the driver holds already: a
// driver signals EV_RXCHAR only for bytes that arrive after SetCommMask, so
// a code the device sent while the port was closed (or while it was being
// opened) would otherwise wait in the driver until the next byte came.
//
// A wait whose event has come while its result still reads "pending"
// (ERROR_IO_INCOMPLETE: Wine writes that over the result of a wait that
// ended before WaitCommEvent returned) has ended without telling what it
// saw: the thread reads what the driver holds and waits again, and a lost
// device fails that wait.
//
// When the wait or a read fails while nobody asked the thread to stop (the
// device was removed), it posts FailMessage with the Win32 error code and
// waits to be stopped. A read that does not complete even when cancelled is
// abandoned to the driver with its buffer (the context is then never
// freed) and reported as a failure too. The thread never touches the
// component: it knows only the port handle, the target window, the queue
// and its own events.
//
// Stop() (main thread) signals the stop event. The reader wakes from any of
// its waits, ends its pending WaitCommEvent with SetCommMask(port, 0) -- the
// documented way, and the one Wine honours (CancelIo does not end a pending
// WaitCommEvent there) -- and returns. Stop() waits for that with a bound.
// Messages posted for a generation that has since been closed are
// recognised by their generation number and dropped by the component.
//
// The state the thread uses lives in a reference-counted context shared by
// the thread and this object, so it outlives whichever of the two ends
// first.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "components/serial/comm_driver_win.h"
#include "components/serial/receive_queue.h"
#include "components/serial/serial_handles_win.h"

// Milliseconds, wrapping (GetTickCount); called on the reader thread.
using TTickSource = std::function<uint32_t()>;

class TSerialReader {
public:
    // generation travels in WPARAM of both messages; LPARAM of FailMessage
    // carries the Win32 error code. The driver's calls go through driver,
    // which must outlive the thread (the system's driver, or a test's that
    // the test keeps alive). readSize: the most bytes one read asks for.
    TSerialReader(TCommDriver& driver, HANDLE port, HWND target, UINT eventMessage, UINT failMessage,
                  WPARAM generation, std::shared_ptr<TReceiveQueue> queue, TTickSource tick, size_t readSize);
    ~TSerialReader();
    TSerialReader(const TSerialReader&) = delete;
    TSerialReader& operator=(const TSerialReader&) = delete;

    // Starts the thread; false with the Win32 error code when it cannot.
    bool Start(DWORD& error);
    // The main thread handles the posted message: the next push posts again.
    void MessageTaken();
    // The main thread took bytes out of the queue.
    void RoomFreed();
    // Tells the thread to stop, without waiting for it.
    void RequestStop();
    // Tells the thread to stop and waits (bounded) until it has ended.
    void Stop();

    struct Context;

private:
    std::shared_ptr<Context> context_;
    TWinHandle thread_;
};
