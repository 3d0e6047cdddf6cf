#pragma once
// A serial driver of the test's making, behaving as the drivers of real
// devices do where Wine's does not: EV_RXCHAR is signalled only for bytes
// that arrive while the event mask asks for it, never for bytes it already
// held when the mask was set. Bytes the device sends are queued until read,
// whether the port is open or not (as a virtual or Bluetooth port keeps
// them).
//
// Overlapped calls complete as the system's do: a pending WaitEvent ends
// when its event comes or when the mask is changed (with mask 0), reads
// and writes complete at once (unless held), and each signals the
// OVERLAPPED's event. Writes and the line's escapes are recorded in order.
// Safe for the component's threads; Arrive may be called from any.
//
// Slow drivers on demand: opens that wait (HoldOpens), reads that have
// taken their bytes and wait before they complete (HoldReads: the reader
// is then slow to stop), closes that wait (HoldCloses); and a wait whose
// event comes before its result can be taken (HideNextWaitResult).

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "components/serial/comm_driver_win.h"

class TFakeCommDriver final : public TCommDriver {
public:
    // Bytes the device sent.
    void Arrive(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_ += bytes;
        if (!port_ || !(mask_ & EV_RXCHAR)) return;
        if (wait_)
            CompleteWait(EV_RXCHAR);
        else
            eventLatched_ = true; // the next WaitEvent completes at once
    }
    // Bytes the device sent with a line error (CE_* bits): the next
    // ClearError reports errors once, with the bytes queued behind it.
    void ArriveWithError(const std::string& bytes, DWORD errors)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            errors_ |= errors;
        }
        Arrive(bytes);
    }
    // From now on every read fails with error (0: reads work again).
    void FailReads(DWORD error)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readError_ = error;
    }
    // The next wait that ends signals its event but leaves its OVERLAPPED
    // showing pending, so that the result cannot be taken: Wine's
    // WaitCommEvent does so when the wait ends before the call has returned
    // (the call then writes "pending" over the result).
    void HideNextWaitResult()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hideWaitResult_ = true;
    }
    // A WaitEvent is pending.
    bool Waiting()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return wait_ != nullptr;
    }
    // Bytes queued and not read.
    size_t Queued()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

    // While held, every Open waits (as for a Bluetooth port whose device is
    // out of range) until released.
    void HoldOpens(bool hold)
    {
        if (hold)
            ResetEvent(openGate_);
        else
            SetEvent(openGate_);
    }
    // From now on every Open fails with error (0: opens work again).
    void FailOpens(DWORD error)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        openError_ = error;
    }
    // The handle of the last Open, and how many opens began.
    HANDLE LastPort()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return port_;
    }
    int OpensBegun() const { return opensBegun_; }
    int OpensDone() const { return opensDone_; }

    // While held, a read takes its bytes out of the queue and then waits
    // until released before it completes.
    void HoldReads(bool hold)
    {
        if (hold)
            ResetEvent(readGate_);
        else
            SetEvent(readGate_);
    }
    // Reads waiting at the gate now.
    int ReadsHeld() const { return readsHeld_; }
    // While held, every Close waits until released.
    void HoldCloses(bool hold)
    {
        if (hold)
            ResetEvent(closeGate_);
        else
            SetEvent(closeGate_);
    }
    // Port handles closed through the driver.
    int Closes() const { return closes_; }

    TFakeCommDriver() = default;
    ~TFakeCommDriver()
    {
        CloseHandle(openGate_);
        CloseHandle(readGate_);
        CloseHandle(closeGate_);
    }
    TFakeCommDriver(const TFakeCommDriver&) = delete;
    TFakeCommDriver& operator=(const TFakeCommDriver&) = delete;

    HANDLE Open(const std::string&) override
    {
        ++opensBegun_;
        WaitForSingleObject(openGate_, INFINITE);
        std::lock_guard<std::mutex> lock(mutex_);
        if (openError_) {
            SetLastError(openError_);
            return INVALID_HANDLE_VALUE;
        }
        // The component closes the handle; a new open gets a new one with a
        // clean event state.
        port_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ++opensDone_;
        mask_ = 0;
        eventLatched_ = false;
        wait_ = nullptr;
        return port_ ? port_ : INVALID_HANDLE_VALUE;
    }
    bool Setup(HANDLE, DWORD, DWORD) override { return true; }
    bool SetState(HANDLE, DCB&) override { return true; }
    bool SetTimeouts(HANDLE, COMMTIMEOUTS&) override { return true; }
    bool SetMask(HANDLE port, DWORD mask) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port != port_) return Fail(ERROR_INVALID_HANDLE);
        mask_ = mask;
        eventLatched_ = false;
        if (wait_) CompleteWait(0);
        return true;
    }
    bool WaitEvent(HANDLE port, DWORD* mask, OVERLAPPED* io) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port != port_) return Fail(ERROR_INVALID_HANDLE);
        if (wait_) return Fail(ERROR_INVALID_PARAMETER);
        wait_ = io;
        waitMask_ = mask;
        if (eventLatched_) {
            eventLatched_ = false;
            CompleteWait(EV_RXCHAR);
            return true;
        }
        io->Internal = static_cast<ULONG_PTR>(STATUS_PENDING);
        return Fail(ERROR_IO_PENDING);
    }
    bool ClearError(HANDLE port, DWORD* errors, COMSTAT* stat) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port != port_) return Fail(ERROR_INVALID_HANDLE);
        if (errors) *errors = errors_;
        errors_ = 0;
        if (stat) {
            *stat = COMSTAT{};
            stat->cbInQue = static_cast<DWORD>(queue_.size());
        }
        return true;
    }
    bool Read(HANDLE port, void* buffer, DWORD count, OVERLAPPED* io) override
    {
        size_t n = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (port != port_) return Fail(ERROR_INVALID_HANDLE);
            if (readError_) return Fail(readError_);
            n = std::min<size_t>(count, queue_.size());
            std::memcpy(buffer, queue_.data(), n);
            queue_.erase(0, n);
        }
        ++readsHeld_;
        WaitForSingleObject(readGate_, INFINITE);
        --readsHeld_;
        Complete(io, n);
        return true;
    }
    bool Write(HANDLE port, const void* data, DWORD count, OVERLAPPED* io) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port != port_) return Fail(ERROR_INVALID_HANDLE);
        if (writeError_) return Fail(writeError_);
        line_ += std::string(static_cast<const char*>(data), count);
        if (holdWrites_) {
            // Pending until released (the device holds the line back).
            io->Internal = static_cast<ULONG_PTR>(STATUS_PENDING);
            heldWrite_ = io;
            heldCount_ = count;
            return Fail(ERROR_IO_PENDING);
        }
        Complete(io, count);
        return true;
    }
    bool Escape(HANDLE port, DWORD function) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port != port_) return Fail(ERROR_INVALID_HANDLE);
        static const char* const kNames[] = {"",       "SETXOFF", "SETXON",   "SETRTS",   "CLRRTS",
                                             "SETDTR", "CLRDTR",  "RESETDEV", "SETBREAK", "CLRBREAK"};
        line_ += std::string("{") + (function < 10 ? kNames[function] : "?") + "}";
        return true;
    }

    // What the port wrote, with the line's escapes as {CLRDTR}.
    std::string Line()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return line_;
    }
    // While held, every write stays pending until released (it then
    // completes whole); a cancel completes it with nothing written.
    void HoldWrites(bool hold)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdWrites_ = hold;
        if (!hold && heldWrite_) {
            Complete(heldWrite_, heldCount_);
            heldWrite_ = nullptr;
        }
    }
    // From now on every write fails with error (0: writes work again).
    void FailWrites(DWORD error)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writeError_ = error;
    }
    bool Result(HANDLE, OVERLAPPED* io, DWORD* transferred) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (io->Internal == static_cast<ULONG_PTR>(STATUS_PENDING)) return Fail(ERROR_IO_INCOMPLETE);
        *transferred = static_cast<DWORD>(io->InternalHigh);
        return true;
    }
    bool Cancel(HANDLE) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (heldWrite_) {
            heldWrite_->Internal = static_cast<ULONG_PTR>(0xC0000120L); // STATUS_CANCELLED
            heldWrite_->InternalHigh = 0;
            if (heldWrite_->hEvent) SetEvent(heldWrite_->hEvent);
            heldWrite_ = nullptr;
        }
        return true;
    }
    bool Close(HANDLE port) override
    {
        WaitForSingleObject(closeGate_, INFINITE);
        ++closes_;
        return CloseHandle(port) != FALSE;
    }

private:
    static bool Fail(DWORD error)
    {
        SetLastError(error);
        return false;
    }
    static void Complete(OVERLAPPED* io, size_t transferred)
    {
        io->Internal = 0;
        io->InternalHigh = transferred;
        if (io->hEvent) SetEvent(io->hEvent);
    }
    void CompleteWait(DWORD mask)
    {
        *waitMask_ = mask;
        OVERLAPPED* io = wait_;
        wait_ = nullptr;
        if (hideWaitResult_) {
            hideWaitResult_ = false;
            io->Internal = static_cast<ULONG_PTR>(STATUS_PENDING);
            SetEvent(io->hEvent);
            return;
        }
        Complete(io, 0);
    }

    std::mutex mutex_;
    HANDLE port_ = nullptr; // the handle of the last open
    DWORD mask_ = 0;
    bool eventLatched_ = false;
    bool hideWaitResult_ = false;
    OVERLAPPED* wait_ = nullptr; // the pending WaitEvent
    DWORD* waitMask_ = nullptr;
    std::string queue_;
    std::string line_;
    bool holdWrites_ = false;
    OVERLAPPED* heldWrite_ = nullptr;
    DWORD heldCount_ = 0;
    DWORD writeError_ = 0;
    HANDLE openGate_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE readGate_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE closeGate_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    std::atomic<int> readsHeld_{0};
    std::atomic<int> closes_{0};
    std::atomic<int> opensBegun_{0};
    std::atomic<int> opensDone_{0};
    DWORD openError_ = 0;
    DWORD errors_ = 0;    // reported by the next ClearError
    DWORD readError_ = 0; // every read fails with it
};
