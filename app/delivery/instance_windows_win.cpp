#include "app/delivery/instance_windows_win.h"

#include <cstdint>
#include <string>

#include "app/instance/shared_mutex_win.h"

namespace {

// Mutex names are case-sensitive, and a profile's guard is
// "TevrinSerWedge." with its name in lower case, which holds no '.': these
// never meet one.
std::string ProcessMarkName(DWORD pid)
{
    return "TevrinSerWedge.Process." + std::to_string(pid);
}

std::string WindowKeepName(HWND window)
{
    static const char digits[] = "0123456789ABCDEF";
    // Window handles are the same in every process of the session, and
    // hold 32 bits also in a 64-bit process.
    auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    std::string hex(8, '0');
    for (size_t i = hex.size(); i-- > 0; value >>= 4) hex[i] = digits[value & 0xF];
    return "TevrinSerWedge.Window." + hex;
}

// An instance's object exists: opened, or there but refused to us (an
// elevated instance's, seen from a normal one, should its label refuse).
bool NamedMutexExists(const std::string& name)
{
    const HANDLE found = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    if (found) {
        CloseHandle(found);
        return true;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace

TInstanceMark::TInstanceMark() : mark_(CreateSharedMutex(ProcessMarkName(GetCurrentProcessId()), false)) {}

TInstanceMark::~TInstanceMark()
{
    if (mark_) CloseHandle(mark_);
}

bool IsSerWedgeWindow(HWND window)
{
    DWORD pid = 0;
    if (!window || !GetWindowThreadProcessId(window, &pid)) return false;
    if (pid == GetCurrentProcessId()) return true;
    // Asked before every packet, mostly of the same window: a window
    // stays with its process, and a process is a SerWedge or not for life.
    static HWND lastWindow = nullptr;
    static DWORD lastPid = 0;
    static bool lastOurs = false;
    if (window != lastWindow || pid != lastPid) {
        lastOurs = NamedMutexExists(ProcessMarkName(pid));
        lastWindow = window;
        lastPid = pid;
    }
    return lastOurs;
}

TWindowKeep::TWindowKeep(HWND window) : keep_(CreateSharedMutex(WindowKeepName(window), false)) {}

TWindowKeep::~TWindowKeep()
{
    if (keep_) CloseHandle(keep_);
}

bool WindowKept(HWND window)
{
    return window && NamedMutexExists(WindowKeepName(window));
}
