#pragma once
// The writer thread of an open serial port.
//
// Threading design
// ----------------
// One writer thread per open port, alive from open to close, beside the
// reader (serial_reader_win.h). The main thread hands it lists of line
// steps (Push) and goes on at once: it never waits for the device, its flow
// control or a pulse, so neither the window nor a packet being typed waits
// for a request. The thread carries the lists out in order, one step after
// the other:
//
//   Write   an overlapped WriteFile, issued and completed on this thread,
//           waited for at most the port's write time-out and a margin;
//   Break   SETBREAK, the time, CLRBREAK;
//   Dtr/Rts CLRDTR (CLRRTS), the time, SETDTR (SETRTS);
//   Wait    the time.
//
// Every wait also ends at Stop. A pulse that the driver refuses (RTS under
// RTS handshake) is skipped. A write that fails (with any code, also
// ERROR_OPERATION_ABORTED when the driver aborted it by itself: only our own
// Stop ends the thread quietly), or that does not complete even when
// cancelled, means the port is lost: the thread posts FailMessage
// (WPARAM the generation, LPARAM the Win32 error code) to the component's
// window, as the reader does for a failed read, drops what is queued and
// takes nothing more. The thread never touches the component: it knows only
// the port handle, the target window and its own state, which lives in a
// reference-counted context shared with this object.
//
// Stop() (main thread) signals the stop event, and waits with a bound for the
// thread, which cancels its own pending write and ends.

#include <windows.h>

#include <memory>

#include "components/serial/comm_driver_win.h"
#include "components/core/line_step.h"
#include "components/serial/serial_handles_win.h"

class TSerialWriter {
public:
    // writeLimitMs: how long one write may take before the port counts as
    // lost. The driver must outlive the thread.
    TSerialWriter(TCommDriver& driver, HANDLE port, HWND target, UINT failMessage, WPARAM generation,
                  DWORD writeLimitMs);
    ~TSerialWriter();
    TSerialWriter(const TSerialWriter&) = delete;
    TSerialWriter& operator=(const TSerialWriter&) = delete;

    // Starts the thread; false with the Win32 error code when it cannot.
    bool Start(DWORD& error);
    // Queues steps behind those queued before; never waits for them. False
    // when the writer takes nothing more (stopped, or the port failed).
    bool Push(TLineSteps steps);
    // Nothing queued or being carried out (for tests and for shutdown).
    bool Idle() const;
    // Tells the thread to stop and waits (bounded) until it has ended.
    void Stop();

    struct Context;

private:
    std::shared_ptr<Context> context_;
    TWinHandle thread_;
};
