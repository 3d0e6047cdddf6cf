/*
 * Opens a port on a thread of its own, after earlier closes of it have finished. The thread stores
 * the handle or error in a shared context, signals the event and posts a message; the owner then
 * collects the outcome with Take or gives it up with Cancel. Flags under the mutex settle who owns
 * the handle, so it is closed or handed over once, whichever side comes first.
 */
#include "components/serial/port_opener_win.h"

// See port_opener_win.h for the threading design.

#include <mutex>

struct TPortOpener::Context {
    TCommDriver* Driver = nullptr;
    TPortOpenSettings Settings;
    HWND Target = nullptr;
    UINT Message = 0;
    WPARAM Id = 0;
    TWinHandle DoneEvent = MakeEvent(true);
    TWinHandle CancelEvent = MakeEvent(true);
    std::vector<TWinHandle> Closes; // to wait for before opening
    std::mutex Mutex;
    // Under Mutex:
    bool Finished = false;
    bool Abandoned = false;
    bool Taken = false;
    HANDLE Port = INVALID_HANDLE_VALUE;
    DWORD Error = 0;
};

namespace {

using TOpenerContext = TPortOpener::Context;

// Waits until every close of the port has finished, CloseWaitMs at most; 0,
// or ERROR_OPERATION_ABORTED when the open was given up meanwhile, or
// ERROR_BUSY when a close did not finish in time.
DWORD AwaitCloses(TOpenerContext& c)
{
    const DWORD start = GetTickCount();
    for (const TWinHandle& close : c.Closes) {
        const HANDLE closeOrCancel[2] = {close.Get(), c.CancelEvent.Get()};
        const DWORD spent = GetTickCount() - start;
        // All closes share one time limit: with 5000 ms allowed and 1200 spent, the next wait gets
        // 3800. With nothing left the wait is 0, which still accepts a close that has already
        // finished. The unsigned subtraction stays right when the tick count wraps.
        const DWORD left = spent < c.Settings.CloseWaitMs ? c.Settings.CloseWaitMs - spent : 0;
        const DWORD woke = WaitForMultipleObjects(2, closeOrCancel, FALSE, left);
        if (woke == WAIT_TIMEOUT) return ERROR_BUSY;
        if (woke != WAIT_OBJECT_0) return ERROR_OPERATION_ABORTED;
    }
    // Both may have come before the wait, and the close is the one it tells.
    return WaitForSingleObject(c.CancelEvent.Get(), 0) == WAIT_OBJECT_0 ? ERROR_OPERATION_ABORTED : 0;
}

// The driver's calls in order; the handle, or INVALID_HANDLE_VALUE with error.
HANDLE OpenPort(TOpenerContext& c, DWORD& error)
{
    TCommDriver& d = *c.Driver;
    error = AwaitCloses(c);
    if (error) return INVALID_HANDLE_VALUE;
    TPortOpenSettings& s = c.Settings;
    HANDLE port = d.Open(s.Path);
    if (port == INVALID_HANDLE_VALUE || port == nullptr) {
        error = GetLastError();
        return INVALID_HANDLE_VALUE;
    }
    // The calls stop at the first failure, so the error belongs to that call. It is read before
    // Close, which could overwrite it.
    if (!d.Setup(port, s.InQueue, s.OutQueue) || !d.SetState(port, s.Dcb) ||
        !d.SetTimeouts(port, s.Timeouts) || !d.SetMask(port, s.Mask)) {
        error = GetLastError();
        d.Close(port);
        return INVALID_HANDLE_VALUE;
    }
    return port;
}

DWORD WINAPI OpenerThread(void* parameter)
{
    auto* holder = static_cast<std::shared_ptr<TOpenerContext>*>(parameter);
    TOpenerContext& c = **holder;
    DWORD error = 0;
    const HANDLE port = OpenPort(c, error);
    bool post = false;
    {
        // Cancel takes the same lock. If it came first, the thread sees Abandoned and closes the
        // port; if the thread came first, Cancel sees Finished and closes it.
        std::lock_guard<std::mutex> lock(c.Mutex);
        c.Finished = true;
        if (c.Abandoned) {
            if (port != INVALID_HANDLE_VALUE) c.Driver->Close(port);
        } else {
            c.Port = port;
            c.Error = error;
            post = true;
        }
        // The outcome is stored before the event is set, so whoever wakes on Done finds it ready
        // for Take.
        SetEvent(c.DoneEvent.Get());
    }
    // The message is posted for a failed open too; it carries only the id, and Take tells the
    // result.
    if (post) PostMessageA(c.Target, c.Message, c.Id, 0);
    delete holder;
    return 0;
}

} // namespace

TPortOpener::TPortOpener(TCommDriver& driver, const TPortOpenSettings& settings, HWND target, UINT message,
                         WPARAM id, const std::vector<HANDLE>& closes)
    : context_(std::make_shared<Context>())
{
    Context& c = *context_;
    for (HANDLE close : closes) {
        HANDLE copy = nullptr;
        // The thread waits on its own duplicates, which stay valid when the closer that owned the
        // originals is gone.
        if (close && DuplicateHandle(GetCurrentProcess(), close, GetCurrentProcess(), &copy, 0, FALSE,
                                     DUPLICATE_SAME_ACCESS))
            c.Closes.emplace_back(copy);
    }
    c.Driver = &driver;
    c.Settings = settings;
    c.Target = target;
    c.Message = message;
    c.Id = id;
    auto* holder = new std::shared_ptr<Context>(context_);
    DWORD threadId = 0;
    HANDLE thread =
        c.DoneEvent && c.CancelEvent ? CreateThread(nullptr, 0, OpenerThread, holder, 0, &threadId) : nullptr;
    if (!thread) {
        // The error is read before the delete, which could change it. A code of 0 is replaced, so
        // that this failure can't look like success.
        const DWORD error = GetLastError();
        delete holder;
        std::lock_guard<std::mutex> lock(c.Mutex);
        c.Finished = true;
        c.Error = error ? error : ERROR_NOT_ENOUGH_MEMORY;
        if (c.DoneEvent) SetEvent(c.DoneEvent.Get());
        return;
    }
    // Closing the handle doesn't stop the thread, which keeps the context alive through its
    // holder.
    CloseHandle(thread); // never waited for
}

TPortOpener::~TPortOpener()
{
    Cancel();
}

HANDLE TPortOpener::Done() const
{
    return context_->DoneEvent.Get();
}

TWinHandle TPortOpener::Take(DWORD& error)
{
    Context& c = *context_;
    std::lock_guard<std::mutex> lock(c.Mutex);
    error = c.Error;
    if (!c.Finished || c.Taken || c.Abandoned) {
        // Taking too early, or a second time after a success, finds error 0 and would look like a
        // good open without this code. A real open error is kept.
        if (!error) error = ERROR_INVALID_STATE;
        return TWinHandle();
    }
    c.Taken = true;
    return TWinHandle(std::exchange(c.Port, INVALID_HANDLE_VALUE));
}

void TPortOpener::Cancel()
{
    Context& c = *context_;
    HANDLE port = INVALID_HANDLE_VALUE;
    {
        std::lock_guard<std::mutex> lock(c.Mutex);
        // Once taken, the handle belongs to the caller, so a later Cancel or the destructor leaves
        // it alone.
        if (c.Taken || c.Abandoned) return;
        c.Abandoned = true;
        if (c.Finished) port = std::exchange(c.Port, INVALID_HANDLE_VALUE);
    }
    // This ends a wait for earlier closes. A driver call already under way runs on, and the thread
    // then closes the port it got.
    SetEvent(c.CancelEvent.Get());
    if (port != INVALID_HANDLE_VALUE) c.Driver->Close(port);
}
