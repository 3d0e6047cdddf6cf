#include "components/serial/serial_reader_win.h"

// See serial_reader_win.h for the threading design.

#include <algorithm>
#include <atomic>
#include <vector>

struct TSerialReader::Context {
    TCommDriver* Driver = nullptr;
    HANDLE Port = nullptr;
    HWND Target = nullptr;
    UINT EventMessage = 0;
    UINT FailMessage = 0;
    WPARAM Generation = 0;
    std::shared_ptr<TReceiveQueue> Queue;
    TTickSource Tick;
    TWinHandle Stop = MakeEvent(true);
    TWinHandle Io = MakeEvent(true);
    TWinHandle ReadDone = MakeEvent(true);
    TWinHandle Room = MakeEvent(false);
    OVERLAPPED Overlapped{};
    OVERLAPPED ReadOverlapped{};
    DWORD Mask = 0;
    std::vector<uint8_t> Buffer;
    std::atomic<bool> Posted{false};
    bool InBurst = false; // line errors with no clean read since
};

namespace {

// How long Stop() waits for the thread, and the thread for its cancelled wait.
constexpr DWORD kReaderStopWaitMs = 5000;
constexpr DWORD kReaderCancelWaitMs = 2000;
// Bound for a read of bytes the driver already holds.
constexpr DWORD kReadWaitMs = 5000;

using TReaderContext = TSerialReader::Context;

bool Stopping(const TReaderContext& c)
{
    return WaitForSingleObject(c.Stop.Get(), 0) == WAIT_OBJECT_0;
}

// Ends the pending WaitCommEvent; true once it has completed, so the
// OVERLAPPED is no longer in use.
bool EndPendingWait(TReaderContext& c)
{
    c.Driver->SetMask(c.Port, 0);
    return WaitForSingleObject(c.Io.Get(), kReaderCancelWaitMs) == WAIT_OBJECT_0;
}

// Tells the main thread that the queue has news, unless a message is on its way.
void Tell(TReaderContext& c)
{
    if (!c.Posted.exchange(true)) {
        if (!PostMessageA(c.Target, c.EventMessage, c.Generation, 0)) c.Posted = false;
    }
}

enum class TRead { Done, Stopped, Failed, Stuck };

TRead ReadOnce(TReaderContext& c, DWORD want, DWORD& got, DWORD& error)
{
    got = 0;
    c.ReadOverlapped = OVERLAPPED{};
    c.ReadOverlapped.hEvent = c.ReadDone.Get();
    ResetEvent(c.ReadDone.Get());
    if (!c.Driver->Read(c.Port, c.Buffer.data(), want, &c.ReadOverlapped)) {
        error = GetLastError();
        if (error != ERROR_IO_PENDING) return TRead::Failed;
        // The bytes are already queued, so the read finishes at once unless
        // the device is failing.
        if (WaitForSingleObject(c.ReadDone.Get(), kReadWaitMs) != WAIT_OBJECT_0) {
            c.Driver->Cancel(c.Port);
            if (WaitForSingleObject(c.ReadDone.Get(), kReadWaitMs) != WAIT_OBJECT_0) {
                error = ERROR_TIMEOUT;
                return TRead::Stuck;
            }
        }
    }
    if (!c.Driver->Result(c.Port, &c.ReadOverlapped, &got)) {
        error = GetLastError();
        return TRead::Failed;
    }
    return TRead::Done;
}

// Reads everything the driver holds into the queue.
TRead ReadHeld(TReaderContext& c, DWORD& error)
{
    for (;;) {
        if (Stopping(c)) return TRead::Stopped;
        DWORD errors = 0;
        COMSTAT stat{};
        // A failing port: the next wait fails and tells.
        if (!c.Driver->ClearError(c.Port, &errors, &stat)) return TRead::Done;
        if (errors) {
            if (!c.InBurst) {
                c.Queue->NoteLineErrors(errors);
                Tell(c);
            }
            c.InBurst = true;
        } else if (stat.cbInQue > 0) {
            c.InBurst = false;
        }
        if (stat.cbInQue == 0) return TRead::Done;
        const size_t room = c.Queue->Room();
        if (room == 0) {
            if (c.Queue->NoteFull()) Tell(c);
            // The main thread may have taken bytes between the look and the reset.
            ResetEvent(c.Room.Get());
            if (c.Queue->Room() > 0) continue;
            const HANDLE roomOrStop[2] = {c.Room.Get(), c.Stop.Get()};
            WaitForMultipleObjects(2, roomOrStop, FALSE, INFINITE);
            continue;
        }
        const DWORD want = static_cast<DWORD>(std::min<size_t>({stat.cbInQue, c.Buffer.size(), room}));
        DWORD got = 0;
        const TRead result = ReadOnce(c, want, got, error);
        if (result != TRead::Done) return result;
        if (got == 0) return TRead::Done; // nothing after all: wait for the next event
        c.Queue->Push(c.Buffer.data(), got, c.Tick());
        Tell(c);
    }
}

// Posts the failure and waits to be stopped.
void ReportFailure(TReaderContext& c, DWORD error)
{
    PostMessageA(c.Target, c.FailMessage, c.Generation, static_cast<LPARAM>(error));
    WaitForSingleObject(c.Stop.Get(), INFINITE);
}

// Returns false when the context must be kept alive for ever because the
// driver still holds its OVERLAPPED (a wait or read that did not end when
// asked).
bool RunReader(TReaderContext& c)
{
    const HANDLE ioOrStop[2] = {c.Io.Get(), c.Stop.Get()};
    int emptyEvents = 0;
    for (;;) {
        DWORD error = 0;
        switch (ReadHeld(c, error)) {
        case TRead::Done: break;
        case TRead::Stopped: return true;
        case TRead::Failed:
            if (Stopping(c)) return true;
            ReportFailure(c, error);
            return true;
        case TRead::Stuck: ReportFailure(c, error); return false;
        }
        if (Stopping(c)) return true;
        ResetEvent(c.Io.Get());
        c.Overlapped = OVERLAPPED{};
        c.Overlapped.hEvent = c.Io.Get();
        c.Mask = 0;
        bool ok = c.Driver->WaitEvent(c.Port, &c.Mask, &c.Overlapped);
        error = ok ? 0 : GetLastError();
        if (!ok && error == ERROR_IO_PENDING) {
            if (WaitForMultipleObjects(2, ioOrStop, FALSE, INFINITE) != WAIT_OBJECT_0)
                return EndPendingWait(c);
            DWORD unused = 0;
            ok = c.Driver->Result(c.Port, &c.Overlapped, &unused);
            error = ok ? 0 : GetLastError();
            if (!ok && error == ERROR_IO_INCOMPLETE) {
                // The event came, yet the result still reads "pending": Wine
                // writes that over the result of a wait that ended before
                // WaitCommEvent returned. The wait is over without telling
                // what it saw; the loop reads what the driver holds and waits
                // again (a lost device fails that wait).
                ok = true;
                c.Mask = 0;
            }
        }
        if (!ok) {
            if (Stopping(c)) return true;
            // The port failed (device removed): let the main thread close it.
            ReportFailure(c, error);
            return true;
        }
        if ((c.Mask & EV_RXCHAR) == 0) {
            // Completed without our event (the mask was changed): wait again,
            // but never spin on a driver that keeps doing so.
            if (++emptyEvents > 100) Sleep(10);
            continue;
        }
        emptyEvents = 0;
    }
}

DWORD WINAPI ReaderThread(void* parameter)
{
    auto* holder = static_cast<std::shared_ptr<TReaderContext>*>(parameter);
    const bool release = RunReader(**holder);
    if (release) delete holder;
    // else: the context is deliberately kept (see RunReader).
    return 0;
}

} // namespace

TSerialReader::TSerialReader(TCommDriver& driver, HANDLE port, HWND target, UINT eventMessage,
                             UINT failMessage, WPARAM generation, std::shared_ptr<TReceiveQueue> queue,
                             TTickSource tick, size_t readSize)
    : context_(std::make_shared<Context>())
{
    Context& c = *context_;
    c.Driver = &driver;
    c.Port = port;
    c.Target = target;
    c.EventMessage = eventMessage;
    c.FailMessage = failMessage;
    c.Generation = generation;
    c.Queue = std::move(queue);
    c.Tick = tick ? std::move(tick) : TTickSource([] { return static_cast<uint32_t>(GetTickCount()); });
    c.Buffer.resize(std::max<size_t>(readSize, 1));
}

TSerialReader::~TSerialReader()
{
    Stop();
}

bool TSerialReader::Start(DWORD& error)
{
    Context& c = *context_;
    if (!c.Stop || !c.Io || !c.ReadDone || !c.Room || !c.Queue) {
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

void TSerialReader::MessageTaken()
{
    context_->Posted = false;
}

void TSerialReader::RoomFreed()
{
    SetEvent(context_->Room.Get());
}

void TSerialReader::RequestStop()
{
    SetEvent(context_->Stop.Get());
}

void TSerialReader::Stop()
{
    if (!thread_) return;
    SetEvent(context_->Stop.Get());
    WaitForSingleObject(thread_.Get(), kReaderStopWaitMs);
    thread_.Reset();
}
