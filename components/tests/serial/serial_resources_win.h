/*
 * Asks Windows afresh on every call for the handles, threads and message-only windows in use, so a
 * test can compare values taken before and after its work. The functions share no state and can be
 * called in any order. Thread counts, and handle counts on the fallback path, come from
 * system-wide lists filtered by the current process id. The window count goes by class name alone.
 */
#pragma once
// Counts of the process's kernel handles, threads and windows, for the
// leak tests. GetProcessHandleCount and GetGuiResources report 0 under
// Wine, so handles are also counted from the system's handle table.

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

namespace serial_test {

// -1 when no source of the count works here.
inline long ProcessHandleCount()
{
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return static_cast<long>(n);

    struct Entry {
        PVOID Object;
        ULONG_PTR UniqueProcessId;
        ULONG_PTR HandleValue;
        ULONG GrantedAccess;
        USHORT CreatorBackTraceIndex;
        USHORT ObjectTypeIndex;
        ULONG HandleAttributes;
        ULONG Reserved;
    };
    struct Table {
        ULONG_PTR NumberOfHandles;
        ULONG_PTR Reserved;
        // First element of an array that runs on through the buffer for NumberOfHandles entries.
        Entry Handles[1];
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    constexpr ULONG kSystemExtendedHandleInformation = 64;
    constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<unsigned char> buffer(1 << 16);
    for (int attempt = 0; attempt < 12; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(kSystemExtendedHandleInformation, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            // The handle table can grow between two calls, so the reported size gets 4096 bytes of
            // slack. With 65536 bytes tried and 200000 needed, the next try has max(131072,
            // 204096) = 204096.
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        // Failure codes are negative as a signed LONG, the length mismatch included, so that one
        // has to be tested first.
        if (status < 0) return -1;
        const auto* table = reinterpret_cast<const Table*>(buffer.data());
        const ULONG_PTR self = GetCurrentProcessId();
        long count = 0;
        for (ULONG_PTR i = 0; i < table->NumberOfHandles; ++i)
            if (table->Handles[i].UniqueProcessId == self) ++count;
        return count > 0 ? count : -1;
    }
    return -1;
}

inline long ProcessThreadCount()
{
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // test in the loop.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set.
    entry.dwSize = sizeof entry;
    long count = 0;
    for (BOOL ok = Thread32First(snapshot, &entry); ok; ok = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

// Message-only windows of a class.
inline long MessageWindowCount(const char* className)
{
    long count = 0;
    // Each window found is the starting point of the next search; null ends the walk.
    for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, className, nullptr); w;
         w = FindWindowExA(HWND_MESSAGE, w, className, nullptr))
        ++count;
    return count;
}

} // namespace serial_test
