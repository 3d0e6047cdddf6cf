/*
 * A first-in, first-out store of byte blocks, bounded by bytes, that two threads share under one
 * mutex. size_ equals the bytes held in blocks_ and never exceeds capacity_, since both change
 * under the same lock. The closing order is CloseForProgram, Seal, TakeLate; closed_ and sealed_
 * are never reset, so a closed queue is not used for another open.
 */
#include "components/serial/receive_queue.h"

// A capacity of 0 becomes 1, as a queue without room could never take a byte.
TReceiveQueue::TReceiveQueue(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

size_t TReceiveQueue::Size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

size_t TReceiveQueue::Room() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return capacity_ - size_;
}

bool TReceiveQueue::Push(const uint8_t* data, size_t count, uint32_t tick)
{
    if (!data || count == 0) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    // All or nothing: with capacity 10 and 7 bytes queued, a block of 4 is refused whole.
    // Subtracting avoids the overflow that size_ + count could have.
    if (sealed_ || count > capacity_ - size_) return false;
    blocks_.push_back(TReceivedBlock{std::vector<uint8_t>(data, data + count), tick});
    size_ += count;
    return true;
}

void TReceiveQueue::NoteLineErrors(uint32_t errors)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lineErrors_ |= errors;
}

bool TReceiveQueue::NoteFull()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // fullTold_ stays set for good, while fullNoticePending_ is cleared by TakeFullNotice; hence
    // the two flags.
    if (fullTold_) return false;
    fullTold_ = true;
    fullNoticePending_ = true;
    return true;
}

std::optional<TReceivedBlock> TReceiveQueue::Pop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // After closing, blocks are left for TakeLate even though the queue is not empty.
    if (closed_ || blocks_.empty()) return std::nullopt;
    TReceivedBlock block = std::move(blocks_.front());
    blocks_.pop_front();
    size_ -= block.Bytes.size();
    return block;
}

uint32_t TReceiveQueue::TakeLineErrors()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t errors = lineErrors_;
    lineErrors_ = 0;
    return errors;
}

bool TReceiveQueue::TakeFullNotice()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const bool pending = fullNoticePending_;
    fullNoticePending_ = false;
    return pending;
}

size_t TReceiveQueue::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t dropped = size_;
    blocks_.clear();
    size_ = 0;
    return dropped;
}

// Dropping and marking happen under one lock, so a block pushed at the same moment is either
// counted as dropped or kept as late, never both. Emptying also gives the ending reader the full
// capacity again.
size_t TReceiveQueue::CloseForProgram()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t dropped = size_;
    blocks_.clear();
    size_ = 0;
    closed_ = true;
    return dropped;
}

void TReceiveQueue::Seal()
{
    std::lock_guard<std::mutex> lock(mutex_);
    sealed_ = true;
}

std::deque<TReceivedBlock> TReceiveQueue::TakeLate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<TReceivedBlock> late;
    // Before CloseForProgram the blocks still belong to Pop and stay untouched.
    if (!closed_) return late;
    late.swap(blocks_);
    size_ = 0;
    return late;
}
