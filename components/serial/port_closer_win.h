#pragma once
// TPortCloser: ends an open serial port on a thread of its own, so that a
// reader that is slow to stop or a driver that is slow to let go (a
// Bluetooth port whose device went out of range, a USB adapter being
// pulled) never holds up the main thread.
//
// Threading design
// ----------------
// The component closes the port for the program at once, on the main
// thread: it tells the reader to stop, closes the receive queue for the
// program (receive_queue.h: what the ending reader still reads is kept as
// the late bytes), raises its events, and hands the reader, the queue and
// the port handle over here. One short-lived thread then waits (bounded)
// until the reader has ended, seals the queue, cancels what I/O is left and
// closes the handle through the driver; Done() is signalled after that. It
// posts nothing: only an open of the same port needs to know, and it waits
// for Done() before it opens (on the opener's thread for a BeginOpen), so
// the port is never open twice and the late bytes are complete when the
// next open takes them.
//
// The state lives in a reference-counted context shared by the thread and
// this object. The destructor waits for the thread (bounded, Join): the
// program's exit does not leave a close half done. The driver must outlive
// the thread (the system's, or a test's that the test keeps alive).

#include <windows.h>

#include <memory>
#include <string>

#include "components/serial/comm_driver_win.h"
#include "components/serial/receive_queue.h"
#include "components/serial/serial_handles_win.h"

class TSerialReader;

class TPortCloser {
public:
    // How long Join waits by default: the reader's own stop bound and a
    // handle that takes long to close.
    static constexpr DWORD kJoinWaitMs = 10000;

    // Starts the thread at once; reader and queue may be null (a port that
    // was opened and never read). When no thread can be started, the close
    // is done on the calling thread: the port is never left open.
    TPortCloser(TCommDriver& driver, std::unique_ptr<TSerialReader> reader,
                std::shared_ptr<TReceiveQueue> queue, TWinHandle port, std::string path);
    ~TPortCloser(); // Join()
    TPortCloser(const TPortCloser&) = delete;
    TPortCloser& operator=(const TPortCloser&) = delete;

    // Signalled once the reader has ended, the queue is sealed and the
    // handle closed.
    HANDLE Done() const;
    bool Finished() const
    {
        const HANDLE done = Done();
        return !done || WaitForSingleObject(done, 0) == WAIT_OBJECT_0; // none: closed at once
    }
    // The port's path ("\\?\COM5"): which opens must wait for this close.
    const std::string& Path() const { return path_; }
    // The closed port's receive queue (its late bytes), null when none.
    const std::shared_ptr<TReceiveQueue>& Queue() const { return queue_; }
    // Waits until the thread has ended, at most waitMs; true when it has.
    bool Join(DWORD waitMs = kJoinWaitMs);

    struct Context;

private:
    std::shared_ptr<Context> context_;
    std::shared_ptr<TReceiveQueue> queue_;
    std::string path_;
    TWinHandle thread_;
};
