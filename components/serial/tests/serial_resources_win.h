/*
 * Takes counts that a test can compare before and after the work it checks. Handles are counted by
 * the direct Windows call first and, when that gives nothing, by filtering the system-wide handle
 * table for this process; the same table gives the lists from which NewHandles names what was
 * added. Threads come from a system snapshot and windows from a search by class. Handle and thread
 * counts are -1 when they cannot be had, so callers must check for that before comparing.
 */
#pragma once
// Counts of the process's kernel handles, threads and windows, for the
// leak tests. GetProcessHandleCount and GetGuiResources report 0 under
// Wine, so handles are also counted from the system's handle table.

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace serial_test {

// Ordered by Value alone, so sorting and set_difference take two entries with the same Value as
// equal, whatever their Type.
struct THandleEntry {
    ULONG_PTR Value;
    USHORT Type;
    bool operator<(const THandleEntry& o) const { return Value < o.Value; }
};

// The process's handles from the system's handle table; false when the
// table cannot be read here.
inline bool ProcessHandles(std::vector<THandleEntry>& out)
{
    out.clear();

    // The system fills this memory directly, so the order and sizes of the fields must stay as
    // they are.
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
    // Handles is only the start of the array: the entries run on to NumberOfHandles within the
    // larger buffer.
    struct Table {
        ULONG_PTR NumberOfHandles;
        ULONG_PTR Reserved;
        Entry Handles[1];
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return false;
    constexpr ULONG kSystemExtendedHandleInformation = 64;
    constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<unsigned char> buffer(1 << 16);
    for (int attempt = 0; attempt < 12; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(kSystemExtendedHandleInformation, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            // The table can grow between two calls, so the reported size gets 4096 bytes of slack
            // and the buffer at least doubles, from 65536 to 131072 and so on.
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        if (status < 0) return false;
        const auto* table = reinterpret_cast<const Table*>(buffer.data());
        const ULONG_PTR self = GetCurrentProcessId();
        for (ULONG_PTR i = 0; i < table->NumberOfHandles; ++i)
            if (table->Handles[i].UniqueProcessId == self)
                out.push_back({table->Handles[i].HandleValue, table->Handles[i].ObjectTypeIndex});
        // A running process has handles, so finding none counts as a table that cannot be used.
        return !out.empty();
    }
    return false;
}

// -1 when no source of the count works here.
inline long ProcessHandleCount()
{
    DWORD n = 0;
    // A count of 0 is treated like a failed call and leads to the handle table.
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return static_cast<long>(n);
    std::vector<THandleEntry> handles;
    return ProcessHandles(handles) ? static_cast<long>(handles.size()) : -1;
}

// "value:type" of the handles in after that are not in before.
inline std::string NewHandles(std::vector<THandleEntry> before, std::vector<THandleEntry> after)
{
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    std::vector<THandleEntry> added;
    // Needs both lists sorted, which is why they are taken by value and sorted here.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    std::string text;
    char item[48];
    for (const auto& h : added) {
        std::snprintf(item, sizeof item, "%#llx:%u ", static_cast<unsigned long long>(h.Value), h.Type);
        text += item;
    }
    return text;
}

inline long ProcessThreadCount()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand. The snapshot holds the threads of all
    // processes, hence the test of the owner in the loop.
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
    for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, className, nullptr); w;
         w = FindWindowExA(HWND_MESSAGE, w, className, nullptr))
        ++count;
    return count;
}

} // namespace serial_test
