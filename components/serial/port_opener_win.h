#pragma once
// TPortOpener: opens a serial port on a thread of its own, so that a port
// that takes long to open (a Bluetooth port whose device is out of range
// blocks CreateFile for many seconds) never holds up the main thread.
//
// Threading design
// ----------------
// One short-lived thread per open. It first waits until the closes of the
// same port that are still going on have finished (their Done events, given
// at the start; port_closer_win.h), so that a port reopened at once is never
// open twice: to the caller that is just a slow open. The wait is bounded
// (CloseWaitMs): a close that never ends fails the open, which is told and
// tried again, rather than leaving it pending for ever. It then runs the
// driver's calls that make a
// usable port -- open, queue sizes, line settings, time-outs, event mask --
// on copies of the settings taken when the open began, then records the
// port handle (or the Win32 error of the failed call) in a context it shares
// with this object, signals Done() and posts the given message to the
// target window. The main thread takes the result with Take() once Done()
// is signalled (after the message, or while waiting for Done() itself).
//
// Cancel() (main thread) gives the open up: if the thread still waits for a
// close, it gives up waiting and opens nothing; if it is still working, it
// closes the handle it gets itself and posts nothing. An open that has
// finished and not been taken is taken by the component, which hands its
// port to a closer, so the main thread never waits for a driver call. The
// thread is never
// waited for: the shared context outlives whichever side ends last, and
// the driver must outlive the thread (the system's, or a test's that the
// test keeps alive).

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "components/serial/comm_driver_win.h"
#include "components/serial/serial_handles_win.h"

struct TPortOpenSettings {
    std::string Path; // "\\?\COM5"
    DWORD InQueue = 0;
    DWORD OutQueue = 0;
    DCB Dcb{};
    COMMTIMEOUTS Timeouts{};
    DWORD Mask = 0;
    // The longest wait for the earlier closes (a driver stuck in its close
    // after a surprise removal never finishes): then the open fails with
    // ERROR_BUSY, and the reconnection tries again.
    DWORD CloseWaitMs = 10000;
};

class TPortOpener {
public:
    // Starts the thread at once; a thread that cannot be started is an open
    // that failed with that error (Done() at once, no message). closes: the
    // Done events of the port's closes still going on (copied here).
    TPortOpener(TCommDriver& driver, const TPortOpenSettings& settings, HWND target, UINT message, WPARAM id,
                const std::vector<HANDLE>& closes = {});
    ~TPortOpener(); // Cancel()
    TPortOpener(const TPortOpener&) = delete;
    TPortOpener& operator=(const TPortOpener&) = delete;

    // Signalled when the open has finished, well or not.
    HANDLE Done() const;
    bool Finished() const { return WaitForSingleObject(Done(), 0) == WAIT_OBJECT_0; }
    // After Done(): the open port (the caller owns it), or no handle with
    // the Win32 error code in error. Once only.
    TWinHandle Take(DWORD& error);
    // Gives the open up (see above). Nothing after Take.
    void Cancel();

    struct Context;

private:
    std::shared_ptr<Context> context_;
};
