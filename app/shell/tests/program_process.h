#pragma once
// SerWedge.exe as a process of its own, for the tests that run the real
// program under Wine: starting it (with arguments), finding its windows and
// boxes, ending it, and reading the log files it writes.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/serial/registry_win.h"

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
// The log file of the default instance.
std::string LogPath();
// How many lines of the log file at path (the default instance's) have the
// text.
int CountLog(const std::string& path, const std::string& text);
int CountLog(const std::string& text);
// Success once the default instance's log holds a line with the text times
// times; after timeoutMs a failure that shows the log.
testing::AssertionResult LogHolds(const std::string& text, int times, unsigned timeoutMs);
// How often part stands in text.
int CountOf(const std::string& text, const std::string& part);

// The default instance's settings afresh: the key emptied, then the marker
// eopIn and the end key eopOut written. The key stays open in reg for more;
// false when it cannot be made.
bool StoreFreshSettings(TRegistry& reg, const std::string& eopIn = "0D0A",
                        const std::string& eopOut = "{enter}");

std::string ClassOf(HWND w);
std::string TextOf(HWND w);
// The top-level windows of a process that keep holds for.
std::vector<HWND> TopWindowsOf(DWORD pid, const std::function<bool(HWND)>& keep);
// The children of a window, at every depth.
std::vector<HWND> ChildrenOf(HWND w);
// The texts of a window's one-line edit fields and combo boxes, each as
// "Edit:text" or "ComboBox:text", in the order of its children.
std::vector<std::string> FieldTexts(HWND form);
// The visible message boxes (dialog windows) that a process shows.
std::vector<HWND> BoxesOf(DWORD pid);
// The message of a box: the text of its static control that has one.
std::string BoxMessage(HWND box);
// The top-level windows of a class that a process has (menus are
// "#32768"): the visible ones, or all.
std::vector<HWND> WindowsOfClass(DWORD pid, const std::string& cls, bool visibleOnly = true);

// No test runs unless the program under test is the one the win64 archive
// holds (SERWEDGE_EXE beside its SERWEDGE_SUMS). A test program registers
// it with testing::AddGlobalTestEnvironment.
class ShippedProgramCheck : public testing::Environment {
public:
    void SetUp() override;
};

class Program {
public:
    ~Program() { Stop(); }
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts SerWedge.exe (the shipped one, or programFile) with the given
    // arguments and waits until it is idle (its main window created) or has
    // ended.
    bool Start(const std::string& arguments = "", const std::string& programFile = "");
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
