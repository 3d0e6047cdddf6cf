#pragma once
// The calls the serial port component makes to the system's serial driver,
// behind one interface. The program uses the system's (SystemCommDriver);
// a test puts a driver of its own making under the component to show how
// it copes with a driver that behaves unlike Wine's, as real drivers do.
//
// Each call has the meaning and the error reporting of the Win32 call it
// is named after: false with GetLastError set on failure, ERROR_IO_PENDING
// for overlapped work that goes on; a started overlapped operation signals
// the OVERLAPPED's event when it is done, and Result then tells its outcome.
// The port handle that Open returns is closed with Close.
//
// The reader thread calls WaitEvent, Result, SetMask, ClearError and Read
// while the main thread calls the others on the same port; Open runs on the
// opener's thread and Close on the closer's (port_opener_win.h,
// port_closer_win.h): an implementation is safe for that.

#include <windows.h>

#include <string>

class TCommDriver {
public:
    virtual ~TCommDriver() = default;

    // CreateFileA for exclusive, overlapped reading and writing of path
    // ("\\?\COM1"); INVALID_HANDLE_VALUE on failure.
    virtual HANDLE Open(const std::string& path) = 0;
    virtual bool Setup(HANDLE port, DWORD inQueue, DWORD outQueue) = 0;                 // SetupComm
    virtual bool SetState(HANDLE port, DCB& dcb) = 0;                                   // SetCommState
    virtual bool SetTimeouts(HANDLE port, COMMTIMEOUTS& timeouts) = 0;                  // SetCommTimeouts
    virtual bool SetMask(HANDLE port, DWORD mask) = 0;                                  // SetCommMask
    virtual bool WaitEvent(HANDLE port, DWORD* mask, OVERLAPPED* io) = 0;               // WaitCommEvent
    virtual bool ClearError(HANDLE port, DWORD* errors, COMSTAT* stat) = 0;             // ClearCommError
    virtual bool Read(HANDLE port, void* buffer, DWORD count, OVERLAPPED* io) = 0;      // ReadFile
    virtual bool Write(HANDLE port, const void* data, DWORD count, OVERLAPPED* io) = 0; // WriteFile
    // GetOverlappedResult without waiting.
    virtual bool Result(HANDLE port, OVERLAPPED* io, DWORD* transferred) = 0;
    virtual bool Cancel(HANDLE port) = 0; // CancelIo
    // CloseHandle of a port that Open returned. It may take long (a driver
    // whose device went away), so the component never calls it on the main
    // thread.
    virtual bool Close(HANDLE port) = 0;
};

// The system's serial driver: the Win32 calls themselves.
TCommDriver& SystemCommDriver();
