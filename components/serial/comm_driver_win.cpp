/*
 * Hands each driver call to its Win32 function and turns the BOOL into a bool, leaving
 * GetLastError for the caller to read. The class has no fields, so one shared instance serves all
 * ports.
 */
#include "components/serial/comm_driver_win.h"

namespace {

class TSystemCommDriver final : public TCommDriver {
public:
    HANDLE Open(const std::string& path) override
    {
        // Share mode 0 makes a second open fail while this handle is open. The overlapped flag
        // means that reads, writes and event waits need an OVERLAPPED.
        return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    }
    bool Setup(HANDLE port, DWORD inQueue, DWORD outQueue) override
    {
        return SetupComm(port, inQueue, outQueue) != FALSE;
    }
    bool SetState(HANDLE port, DCB& dcb) override { return SetCommState(port, &dcb) != FALSE; }
    bool SetTimeouts(HANDLE port, COMMTIMEOUTS& timeouts) override
    {
        return SetCommTimeouts(port, &timeouts) != FALSE;
    }
    bool SetMask(HANDLE port, DWORD mask) override { return SetCommMask(port, mask) != FALSE; }
    bool WaitEvent(HANDLE port, DWORD* mask, OVERLAPPED* io) override
    {
        return WaitCommEvent(port, mask, io) != FALSE;
    }
    bool ClearError(HANDLE port, DWORD* errors, COMSTAT* stat) override
    {
        return ClearCommError(port, errors, stat) != FALSE;
    }
    bool Read(HANDLE port, void* buffer, DWORD count, OVERLAPPED* io) override
    {
        // No byte count is taken here, since the operation may still be running; Result delivers
        // it.
        return ReadFile(port, buffer, count, nullptr, io) != FALSE;
    }
    bool Write(HANDLE port, const void* data, DWORD count, OVERLAPPED* io) override
    {
        return WriteFile(port, data, count, nullptr, io) != FALSE;
    }
    bool Result(HANDLE port, OVERLAPPED* io, DWORD* transferred) override
    {
        // FALSE means don't wait: an unfinished operation gives false with ERROR_IO_INCOMPLETE.
        return GetOverlappedResult(port, io, transferred, FALSE) != FALSE;
    }
    bool Cancel(HANDLE port) override { return CancelIo(port) != FALSE; }
    bool Close(HANDLE port) override { return CloseHandle(port) != FALSE; }
};

} // namespace

TCommDriver& SystemCommDriver()
{
    static TSystemCommDriver driver;
    return driver;
}
