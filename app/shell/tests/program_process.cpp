/*
 * Starts the program under test as a separate process, watches its windows and log from outside,
 * and ends it. Program keeps the process handle from Start until Stop or Kill takes the exit code
 * and clears it. The window helpers filter the desktop's windows by process id, then read class
 * names and texts. The log helpers build on each other: the file is read whole, split into lines,
 * stripped of the bracketed prefix and counted. Since the program runs on its own, tests poll
 * through WaitFor for what they expect.
 */
#include "app/shell/tests/program_process.h"

#include "app/settings/settings.h"
#include "tools/testsupport/host_path.h"
#include "tools/testsupport/shipped_program_win.h"

// The condition is tested before the time, so it runs at least once even with a timeout of 0, and
// a success during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done, unsigned timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps around to 0.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
    return true;
}

std::string TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return temp;
}

std::string ReadSharedFile(const std::string& path)
{
    // The program may still have its log open for writing; without the share flags this open would
    // fail. A file that cannot be opened reads as empty, the same as an empty one.
    const HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string content;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) content.append(buf, n);
    CloseHandle(h);
    return content;
}

std::vector<std::string> LogFileLines(const std::string& path)
{
    std::vector<std::string> lines;
    const std::string content = ReadSharedFile(path);
    size_t pos = 0;
    while (pos < content.size()) {
        size_t next = content.find("\r\n", pos);
        // A last line without a line end still counts. In "a\r\n\r\nb" the finds stop at 1 and 3,
        // then the size 6 stands in: "a" is kept, the empty line dropped, "b" kept, and pos 8 ends
        // the loop.
        if (next == std::string::npos) next = content.size();
        if (next > pos) lines.push_back(content.substr(pos, next - pos));
        pos = next + 2;
    }
    return lines;
}

// "[prefix] Sent: x" gives "Sent: x". Lines without such a prefix are left out, and so are the
// texts that begin with "TLogFile, ".
std::vector<std::string> LogFileTexts(const std::string& path)
{
    std::vector<std::string> texts;
    for (const std::string& line : LogFileLines(path)) {
        const size_t end = line.find("] ");
        if (line.rfind("[", 0) != 0 || end == std::string::npos) continue;
        if (line.compare(end + 2, 10, "TLogFile, ") == 0) continue;
        texts.push_back(line.substr(end + 2));
    }
    return texts;
}

std::string ClassOf(HWND w)
{
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string TextOf(HWND w)
{
    char text[256] = "";
    // GetWindowText cannot read a control in another process, so the message is sent, with a limit
    // so that a hung program cannot hang the test. Text beyond 255 characters is cut.
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return text;
}

namespace {

struct Found {
    DWORD pid;
    // A reference is enough here: EnumWindows returns only after its last callback, while the
    // caller's function still lives.
    const std::function<bool(HWND)>& keep;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectTopWindow(HWND w, LPARAM p)
{
    auto* found = reinterpret_cast<Found*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == found->pid && found->keep(w)) found->windows.push_back(w);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND w, LPARAM p)
{
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
    return TRUE;
}

} // namespace

std::vector<HWND> TopWindowsOf(DWORD pid, const std::function<bool(HWND)>& keep)
{
    Found found{pid, keep, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

std::vector<HWND> ChildrenOf(HWND w)
{
    std::vector<HWND> children;
    EnumChildWindows(w, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

std::vector<std::string> FieldTexts(HWND form)
{
    std::vector<std::string> texts;
    for (HWND w : ChildrenOf(form)) {
        const std::string cls = ClassOf(w);
        if ((cls == "Edit" && !(GetWindowLongA(w, GWL_STYLE) & ES_MULTILINE)) || cls == "ComboBox")
            texts.push_back(cls + ":" + TextOf(w));
    }
    return texts;
}

// "#32770" is the system's window class for dialogs, message boxes included.
std::vector<HWND> BoxesOf(DWORD pid)
{
    return WindowsOfClass(pid, "#32770", true);
}

std::string BoxMessage(HWND box)
{
    for (HWND w : ChildrenOf(box))
        if (ClassOf(w) == "Static" && !TextOf(w).empty()) return TextOf(w);
    return {};
}

bool Program::Start(const std::string& arguments, const std::string& programFile)
{
    std::string cmd(1, '"');
    cmd.append(programFile.empty() ? HostPathToWindows(SERWEDGE_EXE) : programFile);
    cmd.push_back('"');
    if (!arguments.empty()) cmd += " " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // Wine has been seen to refuse a start now and then on a loaded
    // machine; a second try tells that apart from a program that cannot
    // start.
    for (int attempt = 0;; ++attempt) {
        if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
            break;
        startError_ = "CreateProcess failed with error " + std::to_string(GetLastError());
        // Attempts 0, 1 and 2 make three tries; startError_ then tells of the last one.
        if (attempt == 2) return false;
        Sleep(500);
    }
    CloseHandle(pi_.hThread);
    WaitForInputIdle(pi_.hProcess, 15000);
    return true;
}

// Safe to call again or after Kill: with no handle left, it returns the stored exit code. A
// process that has already ended has no windows to close, and its own code is read.
DWORD Program::Stop()
{
    if (!pi_.hProcess) return exitCode_;
    for (HWND w : Windows()) PostMessageA(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 99);
    GetExitCodeProcess(pi_.hProcess, &exitCode_);
    CloseHandle(pi_.hProcess);
    pi_ = {};
    return exitCode_;
}

void Program::Kill()
{
    if (!pi_.hProcess) return;
    TerminateProcess(pi_.hProcess, 99);
    // TerminateProcess only begins the ending; the wait lets the caller go on with the process
    // gone and its exit code final.
    WaitForSingleObject(pi_.hProcess, 10000);
    GetExitCodeProcess(pi_.hProcess, &exitCode_);
    CloseHandle(pi_.hProcess);
    pi_ = {};
}

// Hidden windows are found too, and a caption with a profile name at its end still matches, as
// only its start is compared.
std::vector<HWND> Program::Windows() const
{
    // The caption as the system keeps it: no message to a program that may hang.
    return TopWindowsOf(pi_.dwProcessId, [](HWND w) {
        char title[128] = "";
        GetWindowTextA(w, title, sizeof title);
        return std::string(title).rfind("Rivodu do zidodare", 0) == 0;
    });
}

std::string LogPath()
{
    return TempFolder() + "SerWedge.log";
}

// The whole text must match: "Sent: x" does not count a line "Sent: x{enter}".
int CountLog(const std::string& path, const std::string& text)
{
    int n = 0;
    for (const std::string& t : LogFileTexts(path)) n += t == text;
    return n;
}

int CountLog(const std::string& text)
{
    return CountLog(LogPath(), text);
}

// The count covers the whole log, so a test that sends the same packet again must pass the running
// total: 1, then 2, then 3.
testing::AssertionResult LogHolds(const std::string& text, int times, unsigned timeoutMs)
{
    if (WaitFor([&] { return CountLog(text) >= times; }, timeoutMs)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no log line \"" << text << "\" in:\n" << ReadSharedFile(LogPath());
}

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    // Going on one character after each find counts overlapping parts: "aa" is found twice in
    // "aaa".
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

// The old key goes first, so values from an earlier test cannot remain. On success reg stays open
// on the new key, and the caller can write more values through it.
bool StoreFreshSettings(TRegistry& reg, const std::string& eopIn, const std::string& eopOut)
{
    reg.DeleteKey(kSettingsKey);
    if (!reg.OpenKey(kSettingsKey, true)) return false;
    reg.WriteString("EOP_In", eopIn);
    reg.WriteString("EOP_Out", eopOut);
    return true;
}

std::vector<HWND> WindowsOfClass(DWORD pid, const std::string& cls, bool visibleOnly)
{
    return TopWindowsOf(pid,
                        [&](HWND w) { return ClassOf(w) == cls && (!visibleOnly || IsWindowVisible(w)); });
}

void ShippedProgramCheck::SetUp()
{
    const std::string wrong = CheckShippedProgram(SERWEDGE_EXE, SERWEDGE_SUMS);
    ASSERT_TRUE(wrong.empty()) << wrong;
}
