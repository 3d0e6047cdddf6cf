#pragma once
// SerWedge.exe as a process of its own, for the tests that run the real
// program under Wine: starting it (with arguments), finding its windows and
// boxes, ending it, and reading the log files it writes.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Waits, looking every 50 ms, until done() holds; false after timeoutMs.
bool WaitFor(const std::function<bool()>& done, unsigned timeoutMs);

// The user's temporary folder, with its trailing backslash.
std::string TempFolder();
// A file's content, read while its writer may still have it open; empty
// when it does not exist.
std::string ReadSharedFile(const std::string& path);
// The lines of a log file: each is preceded by its line break.
std::vector<std::string> LogFileLines(const std::string& path);
// The texts of a log file's lines after their time stamps, less the header
// line that the log writes before its first line.
std::vector<std::string> LogFileTexts(const std::string& path);

std::string ClassOf(HWND w);
std::string TextOf(HWND w);
// The children of a window, at every depth.
std::vector<HWND> ChildrenOf(HWND w);
// The visible message boxes (dialog windows) that a process shows.
std::vector<HWND> BoxesOf(DWORD pid);
// The message of a box: the text of its static control that has one.
std::string BoxMessage(HWND box);

class Program {
public:
    ~Program() { Stop(); }
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts SerWedge.exe with the given arguments and waits until it is
    // idle (its main window created) or has ended.
    bool Start(const std::string& arguments = "");
    const std::string& StartError() const { return startError_; }
    HANDLE Process() const { return pi_.hProcess; }
    DWORD ProcessId() const { return pi_.dwProcessId; }
    // The close command while the window is hidden ends the program; its
    // exit code (99 when it had to be ended by force).
    DWORD Stop();
    // Ends the process at once, as a crash would; it holds whatever it held.
    void Kill();
    // The program's top-level windows titled as the main window.
    std::vector<HWND> Windows() const;

private:
    PROCESS_INFORMATION pi_{};
    DWORD exitCode_ = 0;
    std::string startError_;
};
