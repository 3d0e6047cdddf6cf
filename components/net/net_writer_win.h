#pragma once
// The writer thread of an open network link.
//
// Threading design
// ----------------
// One writer thread per open connection, started with its first request and
// ended with the connection, beside the connection's own thread
// (net_connection_win.h). The main thread hands it a request's line steps
// (Push) and goes on at once: it never waits for the network, so a server
// whose buffers are full (its device switched off, holding the line with
// flow control) never holds up the window. The thread carries the steps
// out in order:
//
//   Write        the bytes, sent whole within the write limit, or the rest of
//                the request dropped: posted to the window (below), never
//                kept to be sent later;
//   Break/Dtr/Rts  over RFC 2217 as SET-CONTROL (on, the time, off); a raw
//                link has no modem lines, and the settings refuse such a
//                request for it, so it is skipped;
//   Wait         the time.
//
// It holds one request at a time: Push refuses another while one is queued
// or going out (the schedule skips and counts it), so nothing piles up.
// What a request met is posted to the link's window as NoticeMessage
// (WPARAM the generation, LPARAM a TNetWriteNotice): that the line did not
// take it, and that a request went whole again after that. A failed
// connection is the connection thread's news, not the writer's. Stop()
// signals the thread and returns at once; every wait ends at it. The state
// both sides use lives in a reference-counted context that holds the
// connection, so it outlives whichever ends first; the thread is detached.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "components/core/line_step.h"

class TNetConnection;

enum TNetWriteNotice : LPARAM { nwNotTaken = 1, nwTakenAgain = 2 };

class TNetWriter {
public:
    TNetWriter(std::shared_ptr<TNetConnection> connection, HWND target, UINT noticeMessage, WPARAM generation,
               uint32_t writeLimitMs);
    ~TNetWriter();
    TNetWriter(const TNetWriter&) = delete;
    TNetWriter& operator=(const TNetWriter&) = delete;

    // Starts the thread; false with the Win32 error code when it cannot.
    bool Start(DWORD& error);
    // Takes a request's steps; false while one is still queued or going
    // out, or once stopped.
    bool Push(TLineSteps steps);
    // Nothing queued or going out.
    bool Idle() const;
    // Tells the thread to end; returns at once.
    void Stop();

    struct Context;

private:
    std::shared_ptr<Context> context_;
    bool started_ = false;
};
