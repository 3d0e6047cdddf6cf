/*
 * Carries out the line steps of one request at a time on a detached thread, so that the caller
 * goes on without waiting for the network. Push stores the steps and sets the Work event; the
 * thread takes them under the mutex, carries them out with the mutex free and then clears Busy,
 * which lets the next Push in. Stop sets a flag that Push reads and an event that ends the
 * thread's waits. Push refuses everything until Start has succeeded.
 */
#include "components/net/net_writer_win.h"

// See net_writer_win.h for the threading design.

#include <mutex>
#include <optional>

#include "components/net/net_connection_win.h"
#include "components/net/telnet_codec.h"
#include "components/serial/serial_handles_win.h"

struct TNetWriter::Context {
    std::shared_ptr<TNetConnection> Connection;
    HWND Target = nullptr;
    UINT NoticeMessage = 0;
    WPARAM Generation = 0;
    uint32_t WriteLimitMs = 0;
    // Has to stay signalled once set, since several waits test it one after another.
    TWinHandle Stop = MakeEvent(true);
    TWinHandle Work = MakeEvent(false);
    mutable std::mutex Mutex;
    std::optional<TLineSteps> Request; // guarded by Mutex
    // True from Push until the steps are carried out, so it outlasts Request, which the thread
    // empties as it takes them.
    bool Busy = false;                 // guarded by Mutex
    bool Stopped = false;              // guarded by Mutex
    // The last request met a line that did not take it (this thread only).
    bool Dropped = false;
};

namespace {

using TNetWriterContext = TNetWriter::Context;

// Waits ms or until Stop; true when stopped.
bool RequestPause(TNetWriterContext& c, DWORD ms)
{
    return WaitForSingleObject(c.Stop.Get(), ms) == WAIT_OBJECT_0;
}

// The result of the pause is not looked at: when Stop cuts it short, the second code is still
// asked for, so the line is not left in the pulsed state.
void ControlPulse(TNetWriterContext& c, uint8_t on, uint8_t off, DWORD ms)
{
    if (!c.Connection->SetControl(on)) return; // no modem lines: skipped
    RequestPause(c, ms);
    c.Connection->SetControl(off);
}

void TellWriteNotice(TNetWriterContext& c, TNetWriteNotice notice)
{
    PostMessageA(c.Target, c.NoticeMessage, c.Generation, notice);
}

// Carries one request out; what is left of it after a write the line did
// not take whole is dropped.
void CarryRequest(TNetWriterContext& c, const TLineSteps& steps)
{
    using namespace telnet;
    for (const TLineStep& step : steps) {
        // A pause ended by Stop comes back here, and the rest of the steps is given up.
        if (WaitForSingleObject(c.Stop.Get(), 0) == WAIT_OBJECT_0) return;
        switch (step.Kind) {
        case TLineStep::TKind::Write: {
            const TNetConnection::TSendResult result =
                c.Connection->SendData(step.Bytes, c.WriteLimitMs, c.Stop.Get());
            if (result == TNetConnection::TSendResult::NotTaken ||
                result == TNetConnection::TSendResult::Cut) {
                // Told once per run of failures: three requests in a row not taken post one
                // notice, and the next one that goes through posts nwTakenAgain.
                if (!c.Dropped) TellWriteNotice(c, nwNotTaken);
                c.Dropped = true;
                return;
            }
            if (result != TNetConnection::TSendResult::Sent) return; // stopped, or the connection gone
            break;
        }
        case TLineStep::TKind::Break: ControlPulse(c, kControlBreakOn, kControlBreakOff, step.Ms); break;
        // For DTR and RTS the pulse is a drop: off first, on again after Ms.
        case TLineStep::TKind::Dtr: ControlPulse(c, kControlDtrOff, kControlDtrOn, step.Ms); break;
        case TLineStep::TKind::Rts: ControlPulse(c, kControlRtsOff, kControlRtsOn, step.Ms); break;
        case TLineStep::TKind::Wait: RequestPause(c, step.Ms); break;
        }
    }
    if (c.Dropped) TellWriteNotice(c, nwTakenAgain);
    c.Dropped = false;
}

DWORD WINAPI NetWriterThread(void* param)
{
    // The thread's own reference, freed on return; it keeps the context, and the connection in it,
    // alive after the TNetWriter is gone.
    const std::unique_ptr<std::shared_ptr<TNetWriterContext>> holder(
        static_cast<std::shared_ptr<TNetWriterContext>*>(param));
    TNetWriterContext& c = **holder;
    const HANDLE waits[2] = {c.Stop.Get(), c.Work.Get()};
    for (;;) {
        // Stop has the lower index, so it wins when both events are set; a failed wait ends the
        // thread too.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
        TLineSteps steps;
        {
            std::lock_guard<std::mutex> lock(c.Mutex);
            if (!c.Request) continue;
            steps = std::move(*c.Request);
            c.Request.reset();
        }
        CarryRequest(c, steps);
        std::lock_guard<std::mutex> lock(c.Mutex);
        c.Busy = false;
    }
}

} // namespace

TNetWriter::TNetWriter(std::shared_ptr<TNetConnection> connection, HWND target, UINT noticeMessage,
                       WPARAM generation, uint32_t writeLimitMs)
    : context_(std::make_shared<Context>())
{
    Context& c = *context_;
    c.Connection = std::move(connection);
    c.Target = target;
    c.NoticeMessage = noticeMessage;
    c.Generation = generation;
    c.WriteLimitMs = writeLimitMs;
}

TNetWriter::~TNetWriter()
{
    Stop();
}

bool TNetWriter::Start(DWORD& error)
{
    Context& c = *context_;
    if (!c.Stop || !c.Work || !c.Connection) {
        error = c.Connection ? GetLastError() : ERROR_INVALID_PARAMETER;
        return false;
    }
    // The thread takes this copy over and deletes it; only when no thread was created is it
    // deleted here.
    auto* holder = new std::shared_ptr<Context>(context_);
    const HANDLE thread = CreateThread(nullptr, 0, NetWriterThread, holder, 0, nullptr);
    if (!thread) {
        error = GetLastError();
        delete holder;
        return false;
    }
    CloseHandle(thread);
    started_ = true;
    return true;
}

bool TNetWriter::Push(TLineSteps steps)
{
    Context& c = *context_;
    {
        std::lock_guard<std::mutex> lock(c.Mutex);
        // Busy covers both a queued request and one going out, so a stored request is not
        // overwritten.
        if (!started_ || c.Stopped || c.Busy) return false;
        c.Request = std::move(steps);
        c.Busy = true;
    }
    SetEvent(c.Work.Get());
    return true;
}

bool TNetWriter::Idle() const
{
    std::lock_guard<std::mutex> lock(context_->Mutex);
    return !context_->Busy;
}

void TNetWriter::Stop()
{
    {
        std::lock_guard<std::mutex> lock(context_->Mutex);
        context_->Stopped = true;
    }
    SetEvent(context_->Stop.Get());
}
