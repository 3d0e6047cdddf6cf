/*
 * Drives the receiver program from a test through its window, its log file and synthetic key
 * presses. Start launches the process and records its window, edit control and GUI thread, which
 * the later calls rely on; WaitForFocus should succeed before keys are typed, because they go to
 * whatever has the focus. Waiting is done by polling every 20 ms until a timeout, with the reason
 * for a failure left in error_. Close ends the process, deletes the log and resets the state, so
 * the same object can be started again.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tools/receiver/receiver_client.h"
#include "tools/receiver/receiver_protocol.h"
#include "tools/testsupport/host_path.h"

namespace {

std::wstring Widen(const std::string& s)
{
    if (s.empty()) return {};
    // The length is passed explicitly, so n counts no terminator and the string gets no stray null
    // at its end.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// A path of the build host ("/work/...") as Wine sees it (drive Z:).
struct FindData {
    DWORD ProcessId;
    HWND Window;
};

// Both the process and the class must match, since a process can own other top-level windows and
// another receiver may be running. Returning FALSE stops the enumeration at the first hit.
BOOL CALLBACK FindReceiverWindow(HWND hwnd, LPARAM param)
{
    auto* data = reinterpret_cast<FindData*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (pid == data->ProcessId && lstrcmpW(cls, kReceiverClassName) == 0) {
        data->Window = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The key goes through the system's input like real typing, so it queues behind the keys sent
// before it; a message posted to the window could overtake them.
void SendSyncKey()
{
    keybd_event(static_cast<BYTE>(kReceiverSyncKey), 0, 0, 0);
    keybd_event(static_cast<BYTE>(kReceiverSyncKey), 0, KEYEVENTF_KEYUP, 0);
}

} // namespace

std::string TestReceiver::DefaultProgram()
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("SERWEDGE_RECEIVER_EXE"); env && *env) return env;
    return HostPathToWindows(SERWEDGE_RECEIVER_EXE);
}

TestReceiver::~TestReceiver()
{
    Close();
}

bool TestReceiver::Start(const std::string& program, unsigned timeoutMs)
{
    // Ends a receiver left from an earlier Start, whose handle and log path would otherwise be
    // overwritten.
    Close();
    error_.clear();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[64];
    swprintf(name, 64, L"serwedge_receiver_%lu_%lu.log", GetCurrentProcessId(), GetTickCount());
    logPath_ = std::wstring(temp) + name;
    // Sync counts lines from the top of the log, so lines left in an old file of the same name
    // would be taken for this run's.
    DeleteFileW(logPath_.c_str());

    const std::wstring exe = Widen(program);
    // CreateProcessW may write to its command line buffer, so cmd is not const and is passed
    // through data().
    std::wstring cmd = L"\"" + exe + L"\"";
    if (keyLog_) cmd += L" --log \"" + logPath_ + L"\"";
    if (times_) cmd += L" --times";
    if (pasteAfterMs_) cmd += L" --paste-after " + std::to_wstring(pasteAfterMs_);
    if (!title_.empty()) cmd += L" --title \"" + title_ + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        error_ = "cannot start " + program + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(pi.hThread);
    // The process handle is kept until Close, so the process can still be waited on and its exit
    // code read after it has ended.
    process_ = pi.hProcess;
    processId_ = pi.dwProcessId;
    WaitForInputIdle(pi.hProcess, timeoutMs);

    // The clock starts after WaitForInputIdle, which has the same limit of its own, so Start can
    // take about twice timeoutMs.
    const DWORD start = GetTickCount();
    for (;;) {
        FindData data{processId_, nullptr};
        EnumWindows(FindReceiverWindow, reinterpret_cast<LPARAM>(&data));
        if (data.Window) {
            window_ = data.Window;
            edit_ = FindWindowExW(data.Window, nullptr, L"Edit", nullptr);
            threadId_ = GetWindowThreadProcessId(data.Window, nullptr);
            // A window found before its edit control exists is not enough; the loop goes round
            // again.
            if (edit_) return true;
        }
        if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            error_ = "the receiver ended at start with exit code " + std::to_string(code);
            return false;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        if (GetTickCount() - start > timeoutMs) {
            error_ = "the receiver's window did not appear";
            return false;
        }
        Sleep(20);
    }
}

bool TestReceiver::WaitForFocus(unsigned timeoutMs)
{
    if (!window_) {
        error_ = "the receiver is not running";
        return false;
    }
    const DWORD start = GetTickCount();
    for (;;) {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        // GetFocus would report only the calling thread's focus; this asks the receiver's thread,
        // which belongs to another process.
        const bool gotInfo = GetGUIThreadInfo(threadId_, &info) != FALSE;
        const HWND foreground = GetForegroundWindow();
        if (foreground == window_ && gotInfo && info.hwndFocus == edit_) return true;
        if (GetTickCount() - start > timeoutMs) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "the receiver did not get the keyboard focus: foreground %p (receiver %p), focus "
                          "%p (edit %p)",
                          static_cast<void*>(foreground), window_,
                          gotInfo ? static_cast<void*>(info.hwndFocus) : nullptr, edit_);
            error_ = buf;
            return false;
        }
        Sleep(20);
    }
}

bool TestReceiver::Sync(unsigned timeoutMs)
{
    // The log is never cut between calls, so the third Sync must see three key-up lines. A call
    // that times out still counts, and the next one then waits for its key as well.
    ++syncCount_;
    SendSyncKey();
    char wanted[40];
    // The key-up is the last event of the sync key, so its line shows that the key-down has been
    // handled too.
    std::snprintf(wanted, sizeof wanted, "WM_KEYUP vk=%02X", kReceiverSyncKey);
    const DWORD start = GetTickCount();
    for (;;) {
        unsigned seen = 0;
        for (const std::string& line : RawLog())
            if (line.rfind(wanted, 0) == 0) ++seen;
        if (seen >= syncCount_) return true;
        if (GetTickCount() - start > timeoutMs) {
            error_ = "the receiver did not handle the sync key: the typed keys did not reach it";
            return false;
        }
        Sleep(20);
    }
}

std::wstring TestReceiver::Text() const
{
    if (!edit_) return {};
    const HWND edit = static_cast<HWND>(edit_);
    DWORD_PTR length = 0;
    // The time limit keeps a hung receiver from blocking the test for good.
    SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    // WM_GETTEXT is given a size that includes the terminator but returns a count without it: for
    // "abc" the length is 3, the buffer 4, and the resize cuts it back to 3.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    return text;
}

void TestReceiver::ClearText()
{
    if (!edit_) return;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(static_cast<HWND>(edit_), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""),
                        SMTO_ABORTIFHUNG, 5000, &result);
}

std::vector<std::string> TestReceiver::RawLog() const
{
    std::vector<std::string> lines;
    if (logPath_.empty()) return lines;
    // The receiver keeps the file open for appending; share it.
    const HANDLE file =
        CreateFileW(logPath_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string content;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(file, buf, sizeof buf, &n, nullptr) && n > 0) content.append(buf, n);
    CloseHandle(file);
    size_t begin = 0;
    while (begin < content.size()) {
        size_t end = content.find('\n', begin);
        if (end == std::string::npos) break; // a line still being written
        std::string line = content.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

long long TestReceiver::TimeOf(const std::string& line)
{
    // Searching from the end finds the last " t=", and the number begins three characters after
    // it.
    const size_t at = line.rfind(" t=");
    if (at == std::string::npos) return -1;
    return std::strtoll(line.c_str() + at + 3, nullptr, 10);
}

std::vector<std::string> TestReceiver::Log() const
{
    char syncTag[16];
    // The spaces around the code make it match as a whole field, and both the key-down and key-up
    // lines are dropped.
    std::snprintf(syncTag, sizeof syncTag, " vk=%02X ", kReceiverSyncKey);
    std::vector<std::string> lines;
    for (const std::string& line : RawLog())
        if (line.find(syncTag) == std::string::npos) lines.push_back(line);
    return lines;
}

void TestReceiver::Close()
{
    if (process_) {
        // Without a window, as after a Start that timed out, nothing asks the process to leave, so
        // a running one is terminated after the 5 seconds.
        if (window_) PostMessageW(static_cast<HWND>(window_), WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
    }
    process_ = nullptr;
    processId_ = threadId_ = 0;
    window_ = edit_ = nullptr;
    syncCount_ = 0;
    // Deleted only after the process has been waited for, since it holds the file open while it
    // runs.
    if (!logPath_.empty()) DeleteFileW(logPath_.c_str());
    // With the path and handles cleared, a second Close does nothing, so the destructor may follow
    // an explicit call.
    logPath_.clear();
}
