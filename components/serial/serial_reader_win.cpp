#include "components/serial/serial_reader_win.h"

// See serial_reader_win.h for the threading design.

struct TSerialReader::Context {
    TCommDriver* Driver = nullptr;
    HANDLE Port = nullptr;
    HWND Target = nullptr;
    UINT EventMessage = 0;
    UINT FailMessage = 0;
    WPARAM Generation = 0;
    TWinHandle Stop = MakeEvent(true);
    TWinHandle Ack = MakeEvent(false);
    TWinHandle Io = MakeEvent(true);
    OVERLAPPED Overlapped{};
    DWORD Mask = 0;
};

namespace {

// How long Stop() waits for the thread, and the thread for its cancelled wait.
constexpr DWORD kStopWaitMs = 5000;
constexpr DWORD kCancelWaitMs = 2000;

bool Stopping(const TSerialReader::Context& c)
{
    return WaitForSingleObject(c.Stop.Get(), 0) == WAIT_OBJECT_0;
}

// Ends the pending WaitCommEvent; true once it has completed, so the
// OVERLAPPED is no longer in use.
bool EndPendingWait(TSerialReader::Context& c)
{
    c.Driver->SetMask(c.Port, 0);
    return WaitForSingleObject(c.Io.Get(), kCancelWaitMs) == WAIT_OBJECT_0;
}

// Hands an event to the main thread and waits until it has been dealt
// with; false when the thread is to end (stopped, or the window is gone
// because the component is being destroyed).
bool HandOver(TSerialReader::Context& c, DWORD mask)
{
    if (!PostMessageA(c.Target, c.EventMessage, c.Generation, static_cast<LPARAM>(mask))) {
        WaitForSingleObject(c.Stop.Get(), INFINITE);
        return false;
    }
    const HANDLE ackOrStop[2] = {c.Ack.Get(), c.Stop.Get()};
    return WaitForMultipleObjects(2, ackOrStop, FALSE, INFINITE) == WAIT_OBJECT_0;
}

// Returns false when the context must be kept alive for ever because the
// driver still holds its OVERLAPPED (a wait that did not end when asked).
bool RunReader(TSerialReader::Context& c)
{
    const HANDLE ioOrStop[2] = {c.Io.Get(), c.Stop.Get()};
    // Before the first wait, one event of our own: the main thread asks the
    // driver what it holds already and reads it (see the header).
    if (!HandOver(c, EV_RXCHAR)) return true;
    int emptyEvents = 0;
    for (;;) {
        if (Stopping(c)) return true;
        ResetEvent(c.Io.Get());
        c.Overlapped = OVERLAPPED{};
        c.Overlapped.hEvent = c.Io.Get();
        c.Mask = 0;
        bool ok = c.Driver->WaitEvent(c.Port, &c.Mask, &c.Overlapped);
        DWORD error = ok ? 0 : GetLastError();
        if (!ok && error == ERROR_IO_PENDING) {
            if (WaitForMultipleObjects(2, ioOrStop, FALSE, INFINITE) != WAIT_OBJECT_0)
                return EndPendingWait(c);
            DWORD unused = 0;
            ok = c.Driver->Result(c.Port, &c.Overlapped, &unused);
            error = ok ? 0 : GetLastError();
        }
        if (!ok) {
            if (Stopping(c)) return true;
            // The port failed (device removed): let the main thread close it.
            PostMessageA(c.Target, c.FailMessage, c.Generation, static_cast<LPARAM>(error));
            WaitForSingleObject(c.Stop.Get(), INFINITE);
            return true;
        }
        if ((c.Mask & EV_RXCHAR) == 0) {
            // Completed without our event (the mask was changed): wait again,
            // but never spin on a driver that keeps doing so.
            if (++emptyEvents > 100) Sleep(10);
            continue;
        }
        emptyEvents = 0;
        if (!HandOver(c, c.Mask)) return true;
    }
}

DWORD WINAPI ReaderThread(void* parameter)
{
    auto* holder = static_cast<std::shared_ptr<TSerialReader::Context>*>(parameter);
    const bool release = RunReader(**holder);
    if (release) delete holder;
    // else: the context is deliberately kept (see RunReader).
    return 0;
}

} // namespace

TSerialReader::TSerialReader(TCommDriver& driver, HANDLE port, HWND target, UINT eventMessage,
                             UINT failMessage, WPARAM generation)
    : context_(std::make_shared<Context>())
{
    context_->Driver = &driver;
    context_->Port = port;
    context_->Target = target;
    context_->EventMessage = eventMessage;
    context_->FailMessage = failMessage;
    context_->Generation = generation;
}

TSerialReader::~TSerialReader()
{
    Stop();
}

bool TSerialReader::Start(DWORD& error)
{
    Context& c = *context_;
    if (!c.Stop || !c.Ack || !c.Io) {
        error = GetLastError();
        return false;
    }
    auto* holder = new std::shared_ptr<Context>(context_);
    DWORD id = 0;
    thread_.Reset(CreateThread(nullptr, 0, ReaderThread, holder, 0, &id));
    if (!thread_) {
        error = GetLastError();
        delete holder;
        return false;
    }
    return true;
}

void TSerialReader::Acknowledge()
{
    SetEvent(context_->Ack.Get());
}

void TSerialReader::Stop()
{
    if (!thread_) return;
    SetEvent(context_->Stop.Get());
    WaitForSingleObject(thread_.Get(), kStopWaitMs);
    thread_.Reset();
}
