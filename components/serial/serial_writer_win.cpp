#include "components/serial/serial_writer_win.h"

// See serial_writer_win.h for the threading design.

#include <deque>
#include <mutex>

struct TSerialWriter::Context {
    TCommDriver* Driver = nullptr;
    HANDLE Port = nullptr;
    HWND Target = nullptr;
    UINT FailMessage = 0;
    WPARAM Generation = 0;
    DWORD WriteLimitMs = 0;
    TWinHandle Stop = MakeEvent(true);
    TWinHandle Work = MakeEvent(false);
    TWinHandle Io = MakeEvent(true);
    OVERLAPPED Overlapped{};
    std::mutex Mutex;
    std::deque<TLineSteps> Queue; // guarded by Mutex
    bool Busy = false;            // guarded by Mutex
    bool Failed = false;          // guarded by Mutex
    // A write that did not complete even when cancelled: the OVERLAPPED
    // stays the driver's, and the context is never freed.
    bool Abandoned = false;
};

namespace {

constexpr DWORD kWriterStopWaitMs = 5000;
constexpr DWORD kWriterCancelWaitMs = 2000;

using TWriterContext = TSerialWriter::Context;

// Waits ms or until Stop; true when stopped.
bool Pause(TWriterContext& c, DWORD ms)
{
    return WaitForSingleObject(c.Stop.Get(), ms) == WAIT_OBJECT_0;
}

// The outcome of a write that did not fail: the rest of a request whose
// bytes the line did not take within the write time-out (flow control held
// them back) is dropped; the port is not lost for that.
constexpr DWORD kNotTaken = 0xFFFFFFFF;

// 0 when written whole, kNotTaken, or the Win32 error code
// (ERROR_OPERATION_ABORTED when stopped meanwhile).
DWORD WriteAllToPort(TWriterContext& c, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        c.Overlapped = OVERLAPPED{};
        c.Overlapped.hEvent = c.Io.Get();
        ResetEvent(c.Io.Get());
        const DWORD count = static_cast<DWORD>(bytes.size() - done);
        if (!c.Driver->Write(c.Port, bytes.data() + done, count, &c.Overlapped)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) return error;
            const HANDLE waits[2] = {c.Io.Get(), c.Stop.Get()};
            const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, c.WriteLimitMs);
            if (waited != WAIT_OBJECT_0) {
                c.Driver->Cancel(c.Port);
                if (WaitForSingleObject(c.Io.Get(), kWriterCancelWaitMs) != WAIT_OBJECT_0) {
                    c.Abandoned = true;
                    return ERROR_TIMEOUT;
                }
                if (waited == WAIT_OBJECT_0 + 1) return ERROR_OPERATION_ABORTED;
                return ERROR_TIMEOUT;
            }
        }
        DWORD written = 0;
        if (!c.Driver->Result(c.Port, &c.Overlapped, &written)) return GetLastError();
        if (written == 0) return kNotTaken;
        done += written;
    }
    return 0;
}

void Pulse(TWriterContext& c, DWORD on, DWORD off, DWORD ms)
{
    if (!c.Driver->Escape(c.Port, on)) return; // refused: skipped
    Pause(c, ms);
    c.Driver->Escape(c.Port, off);
}

// 0, or the error of a write that failed.
DWORD Carry(TWriterContext& c, const TLineSteps& steps)
{
    for (const TLineStep& step : steps) {
        if (WaitForSingleObject(c.Stop.Get(), 0) == WAIT_OBJECT_0) return ERROR_OPERATION_ABORTED;
        switch (step.Kind) {
        case TLineStep::TKind::Write: {
            const DWORD error = WriteAllToPort(c, step.Bytes);
            if (error == kNotTaken) return 0;
            if (error) return error;
            break;
        }
        case TLineStep::TKind::Break: Pulse(c, SETBREAK, CLRBREAK, step.Ms); break;
        case TLineStep::TKind::Dtr: Pulse(c, CLRDTR, SETDTR, step.Ms); break;
        case TLineStep::TKind::Rts: Pulse(c, CLRRTS, SETRTS, step.Ms); break;
        case TLineStep::TKind::Wait: Pause(c, step.Ms); break;
        }
    }
    return 0;
}

DWORD WINAPI WriterThread(void* param)
{
    std::unique_ptr<std::shared_ptr<TWriterContext>> holder(
        static_cast<std::shared_ptr<TWriterContext>*>(param));
    TWriterContext& c = **holder;
    const HANDLE waits[2] = {c.Stop.Get(), c.Work.Get()};
    for (;;) {
        TLineSteps steps;
        {
            std::lock_guard<std::mutex> lock(c.Mutex);
            if (!c.Queue.empty()) {
                steps = std::move(c.Queue.front());
                c.Queue.pop_front();
                c.Busy = true;
            }
        }
        if (!c.Busy) {
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
            continue;
        }
        const DWORD error = Carry(c, steps);
        if (c.Abandoned) holder.release();
        std::lock_guard<std::mutex> lock(c.Mutex);
        c.Busy = false;
        // Only our own stop ends the writer quietly. A driver that aborts a
        // write by itself (Bluetooth and USB adapters do when their link
        // drops) has lost the port, whatever code it gives.
        if (WaitForSingleObject(c.Stop.Get(), 0) == WAIT_OBJECT_0) return 0;
        if (error) {
            c.Failed = true;
            c.Queue.clear();
            PostMessageA(c.Target, c.FailMessage, c.Generation, static_cast<LPARAM>(error));
            return 0;
        }
    }
}

} // namespace

TSerialWriter::TSerialWriter(TCommDriver& driver, HANDLE port, HWND target, UINT failMessage,
                             WPARAM generation, DWORD writeLimitMs)
    : context_(std::make_shared<Context>())
{
    Context& c = *context_;
    c.Driver = &driver;
    c.Port = port;
    c.Target = target;
    c.FailMessage = failMessage;
    c.Generation = generation;
    c.WriteLimitMs = writeLimitMs;
}

TSerialWriter::~TSerialWriter()
{
    Stop();
}

bool TSerialWriter::Start(DWORD& error)
{
    Context& c = *context_;
    if (!c.Stop || !c.Work || !c.Io) {
        error = GetLastError();
        return false;
    }
    auto* holder = new std::shared_ptr<Context>(context_);
    DWORD id = 0;
    thread_.Reset(CreateThread(nullptr, 0, WriterThread, holder, 0, &id));
    if (!thread_) {
        error = GetLastError();
        delete holder;
        return false;
    }
    return true;
}

bool TSerialWriter::Push(TLineSteps steps)
{
    Context& c = *context_;
    {
        std::lock_guard<std::mutex> lock(c.Mutex);
        if (!thread_ || c.Failed) return false;
        c.Queue.push_back(std::move(steps));
    }
    SetEvent(c.Work.Get());
    return true;
}

bool TSerialWriter::Idle() const
{
    std::lock_guard<std::mutex> lock(context_->Mutex);
    return context_->Queue.empty() && !context_->Busy;
}

void TSerialWriter::Stop()
{
    if (!thread_) return;
    SetEvent(context_->Stop.Get());
    WaitForSingleObject(thread_.Get(), kWriterStopWaitMs);
    thread_.Reset();
}
