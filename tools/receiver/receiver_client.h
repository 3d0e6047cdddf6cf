#pragma once
// Test-side handle on the receiver program (serwedge_receiver.exe): starts
// it as a separate process with a key log, waits until its edit control has
// the keyboard focus, reads the edit's text and the key log, and closes it.
//
//   TestReceiver receiver;
//   ASSERT_TRUE(receiver.Start()) << receiver.Error();
//   ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
//   ... type ...
//   ASSERT_TRUE(receiver.Sync()) << receiver.Error();
//   EXPECT_EQ(receiver.Text(), L"...");

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TestReceiver {
public:
    TestReceiver() = default;
    ~TestReceiver();
    TestReceiver(const TestReceiver&) = delete;
    TestReceiver& operator=(const TestReceiver&) = delete;

    // The receiver program: SERWEDGE_RECEIVER_EXE from the environment, else
    // the one this build made.
    static std::string DefaultProgram();

    // Key log lines end with the tick count of their message (" t=123456")
    // when this is set before Start.
    void RecordTimes(bool on) { times_ = on; }
    // Without a key log (set before Start) the receiver handles keys as
    // fast as an ordinary program does; Sync and Log then have nothing.
    void KeepKeyLog(bool on) { keyLog_ = on; }
    // The edit pastes this long after it is asked to (set before Start).
    void PasteAfter(unsigned ms) { pasteAfterMs_ = ms; }
    // The window's caption (set before Start); the receiver's own when empty.
    void SetTitle(std::wstring title) { title_ = std::move(title); }
    // The tick count at the end of a key log line, or -1 when it has none.
    static long long TimeOf(const std::string& line);

    // Starts the program and waits until its window exists.
    bool Start(const std::string& program = DefaultProgram(), unsigned timeoutMs = 15000);
    // Waits until the receiver's window is the foreground window and its
    // edit control has the keyboard focus.
    bool WaitForFocus(unsigned timeoutMs = 15000);
    // Types the sync key and waits until the receiver has handled it, so
    // that everything typed before has been handled too.
    bool Sync(unsigned timeoutMs = 15000);

    // The edit control's text (WM_GETTEXT).
    std::wstring Text() const;
    // Empties the edit control.
    void ClearText();
    // The key log's lines, without those of the sync key.
    std::vector<std::string> Log() const;

    // Asks the window to close and waits for the process; ends it if it
    // does not go. The log file is deleted.
    void Close();

    const std::string& Error() const { return error_; }
    void* Window() const { return window_; }
    void* Edit() const { return edit_; }

private:
    std::vector<std::string> RawLog() const;

    void* process_ = nullptr;
    uint32_t processId_ = 0;
    uint32_t threadId_ = 0;
    void* window_ = nullptr;
    void* edit_ = nullptr;
    std::wstring logPath_;
    unsigned syncCount_ = 0;
    bool times_ = false;
    bool keyLog_ = true;
    unsigned pasteAfterMs_ = 0;
    std::wstring title_;
    std::string error_;
};
