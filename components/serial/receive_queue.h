#pragma once
// The program's own queue of received bytes, between the serial port's
// reader thread (which reads from the driver as soon as bytes come and
// pushes them here) and the main thread (which hands them to the data
// processor when it may: not while a packet is typed or a box, menu or
// window holds the data).
//
// Threading: Push and the reader-side notes run on the reader thread, Pop and
// the Take* calls on the main thread; every call takes the one mutex, and no
// call waits for anything else while holding it. The reader waits for room
// itself (a Win32 event of its own); the queue only tells it how much there
// is.
//
// Each pushed block keeps the tick at which it arrived, so that the silence
// rule can count from the arrival, not from the hand-over. Blocks come out
// whole, in the order they went in; nothing is dropped by the queue.
//
// Closing: the port closes for the program at once (CloseForProgram, main
// thread) while its reader may still be ending on another thread and read
// once more from the driver. What was queued before that moment goes with
// the closed port; what the ending reader pushes after it was, at that
// moment, still the driver's, and is kept aside as the late bytes. Once the
// reader has ended, Seal refuses every further push, and the next open of
// the same port takes the late bytes first (TakeLate), so nothing the
// driver gave is lost, duplicated or put out of order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

struct TReceivedBlock {
    std::vector<uint8_t> Bytes;
    uint32_t ArrivalTick = 0;
};

class TReceiveQueue {
public:
    static constexpr size_t kDefaultCapacity = 1024 * 1024;

    explicit TReceiveQueue(size_t capacity = kDefaultCapacity);

    size_t Capacity() const { return capacity_; }
    // Bytes queued and not yet taken.
    size_t Size() const;
    // How many bytes may still be pushed (0: full, the reader stops reading).
    size_t Room() const;

    // Reader thread: a block of bytes read at tick (empty blocks are
    // ignored). At most Room() bytes: what is beyond it is refused and false
    // returned (the reader never reads more than Room()).
    bool Push(const uint8_t* data, size_t count, uint32_t tick);
    // Reader thread: the driver reported line errors (the Win32 CE_* bits);
    // kept, or-ed together, until the main thread takes them.
    void NoteLineErrors(uint32_t errors);
    // Reader thread: reading stopped because the queue is full. True the
    // first time only (for the queue's life, one open of the port): a queue
    // that a slow program keeps at its limit is told once, not per block.
    bool NoteFull();

    // Main thread: the oldest block, or nothing.
    std::optional<TReceivedBlock> Pop();
    // Main thread: the line errors noted since the last call (0: none).
    uint32_t TakeLineErrors();
    // Main thread: whether reading stopped for a full queue since the last call.
    bool TakeFullNotice();
    // Main thread: drops what is queued; the byte count.
    size_t Clear();

    // Main thread, when the port closes: drops what is queued (the byte
    // count); blocks pushed from now on are the late bytes.
    size_t CloseForProgram();
    // The reader has ended (or was given up): pushes are refused from now on.
    void Seal();
    // Main thread, after Seal: the late bytes, oldest first; the queue keeps
    // none.
    std::deque<TReceivedBlock> TakeLate();

private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<TReceivedBlock> blocks_;
    size_t size_ = 0;
    uint32_t lineErrors_ = 0;
    bool fullNoticePending_ = false;
    bool fullTold_ = false;
    bool closed_ = false; // closed for the program: pushes are late bytes
    bool sealed_ = false; // no pushes at all
};
