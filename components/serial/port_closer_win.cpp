/*
 * Closes a port on a short-lived thread. The constructor moves the reader and the handle into a
 * shared context, and ClosePort works through it in a fixed order, signalling the event last. If
 * no thread starts, the constructor runs ClosePort itself.
 */
#include "components/serial/port_closer_win.h"

// See port_closer_win.h for the threading design.

#include "components/serial/serial_reader_win.h"

struct TPortCloser::Context {
    TCommDriver* Driver = nullptr;
    std::unique_ptr<TSerialReader> Reader;
    std::shared_ptr<TReceiveQueue> Queue;
    HANDLE Port = INVALID_HANDLE_VALUE;
    TWinHandle DoneEvent = MakeEvent(true);
};

namespace {

using TCloserContext = TPortCloser::Context;

void ClosePort(TCloserContext& c)
{
    c.Reader.reset(); // waits (bounded) for the reader to end
    // Sealing comes after the reader's end, so that its last bytes still get into the queue.
    if (c.Queue) c.Queue->Seal();
    if (c.Port != INVALID_HANDLE_VALUE && c.Port != nullptr) {
        c.Driver->Cancel(c.Port);
        c.Driver->Close(c.Port);
        c.Port = INVALID_HANDLE_VALUE;
    }
    if (c.DoneEvent) SetEvent(c.DoneEvent.Get());
}

DWORD WINAPI CloserThread(void* parameter)
{
    auto* holder = static_cast<std::shared_ptr<TCloserContext>*>(parameter);
    ClosePort(**holder);
    delete holder;
    return 0;
}

} // namespace

TPortCloser::TPortCloser(TCommDriver& driver, std::unique_ptr<TSerialReader> reader,
                         std::shared_ptr<TReceiveQueue> queue, TWinHandle port, std::string path)
    : context_(std::make_shared<Context>()), queue_(queue), path_(std::move(path))
{
    Context& c = *context_;
    c.Driver = &driver;
    c.Reader = std::move(reader);
    c.Queue = std::move(queue);
    c.Port = port.Release();
    // The thread gets a reference of its own, so the context survives even if Join times out and
    // this object is destroyed.
    auto* holder = new std::shared_ptr<Context>(context_);
    DWORD threadId = 0;
    thread_.Reset(c.DoneEvent ? CreateThread(nullptr, 0, CloserThread, holder, 0, &threadId) : nullptr);
    if (!thread_) {
        delete holder;
        ClosePort(c);
    }
}

TPortCloser::~TPortCloser()
{
    Join();
}

HANDLE TPortCloser::Done() const
{
    // Without an event of its own (none could be made) the thread's end
    // tells it.
    return context_->DoneEvent ? context_->DoneEvent.Get() : thread_.Get();
}

bool TPortCloser::Join(DWORD waitMs)
{
    if (!thread_) return true;
    // A timeout keeps the handle, so Join can be called again; after success, later calls return
    // true at once.
    if (WaitForSingleObject(thread_.Get(), waitMs) != WAIT_OBJECT_0) return false;
    thread_.Reset();
    return true;
}
