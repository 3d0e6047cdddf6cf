// SendKeys and literal typing through user32 into the receiver program, a
// separate process whose edit control has the keyboard focus: what the edit
// holds afterwards, the exact key messages where they matter, and that no
// modifier is left down.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "components/core/sysutils.h"
#include "keys/sendkeys.h"
#include "keys/text_decoder.h"
#include "keys/tests/ansi_text.h"
#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/clipboard_win.h"

namespace {

class SendKeysWine : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        receiver_ = std::make_unique<TestReceiver>();
        ok_ = receiver_->Start() && receiver_->WaitForFocus();
        if (!ok_) error_ = receiver_->Error();
    }
    static void TearDownTestSuite() { receiver_.reset(); }

    void SetUp() override
    {
        // Focus is a precondition of every case: without it nothing can be
        // typed and the run says why.
        ASSERT_TRUE(ok_) << error_;
        ASSERT_TRUE(receiver_->WaitForFocus()) << receiver_->Error();
        receiver_->ClearText();
        mark_ = receiver_->Log().size();
    }

    // The key log since the start of the case.
    std::vector<std::string> NewLog() const
    {
        std::vector<std::string> all = receiver_->Log();
        return std::vector<std::string>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end());
    }

    static std::string Key(const char* msg, UINT vk, bool ext = false)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s vk=%02X scan=%02X ext=%d", msg, vk, MapVirtualKeyA(vk, 0) & 0xFF,
                      ext ? 1 : 0);
        return buf;
    }
    static std::string Char(unsigned ch)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "WM_CHAR %04X", ch);
        return buf;
    }

    // The modifiers that the log leaves down, as "10 11 12" text.
    static std::string ModifiersLeftDown(const std::vector<std::string>& log)
    {
        bool down[3] = {};
        for (const std::string& line : log) {
            unsigned vk = 0;
            char msg[32] = {};
            if (std::sscanf(line.c_str(), "%31s vk=%x", msg, &vk) != 2 || vk < 0x10 || vk > 0x12) continue;
            const std::string m = msg;
            if (m == "WM_KEYDOWN" || m == "WM_SYSKEYDOWN") down[vk - 0x10] = true;
            if (m == "WM_KEYUP" || m == "WM_SYSKEYUP") down[vk - 0x10] = false;
        }
        std::string s;
        for (int i = 0; i < 3; ++i)
            if (down[i]) s += std::to_string(0x10 + i) + " ";
        return s;
    }

    // The log as text, for failure messages.
    std::string LogText() const
    {
        std::string s;
        for (const std::string& line : NewLog()) s += line + "\n";
        return s;
    }

    static void ExpectNoModifierDown(const std::vector<std::string>& log)
    {
        EXPECT_EQ(ModifiersLeftDown(log), "");
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
            EXPECT_EQ(GetAsyncKeyState(vk) & 0x8000, 0) << "vk " << vk;
    }

    static std::unique_ptr<TestReceiver> receiver_;
    static bool ok_;
    static std::string error_;
    size_t mark_ = 0;
};

std::unique_ptr<TestReceiver> SendKeysWine::receiver_;
bool SendKeysWine::ok_ = false;
std::string SendKeysWine::error_;

TEST_F(SendKeysWine, MixedKeyString)
{
    const char* text = "ab+c{TAB}+(de)f{{}{}}{+}{(}{%}{~}{^}~x{BS}yz{LEFT}{DEL}{e 3}^{HOME}S^{END}!";
    EXPECT_TRUE(SendKeys(Ansi(text), true));
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    // A one-character item without a key on the layout is skipped silently;
    // Wine's layout built from the X keymap has no key for '(' under Xvfb.
    const std::wstring paren = VkKeyScanA('(') != -1 ? L"(" : L"";
    EXPECT_EQ(receiver_->Text(), L"SabC\tDEf{}+" + paren + L"%~^\r\nyEEE!") << LogText();
    ExpectNoModifierDown(NewLog());
}

TEST_F(SendKeysWine, ExactKeyMessages)
{
    EXPECT_TRUE(SendKeys(Ansi("+a{DEL}"), false));
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    const std::vector<std::string> expected = {
        Key("WM_KEYDOWN", VK_SHIFT),
        Key("WM_KEYDOWN", 'A'),
        Char('A'),
        Key("WM_KEYUP", 'A'),
        Key("WM_KEYUP", VK_SHIFT),
        Key("WM_KEYDOWN", VK_DELETE, true),
        Key("WM_KEYUP", VK_DELETE, true),
    };
    EXPECT_EQ(NewLog(), expected);
}

// Text beyond the ANSI code page, as a UTF-8 device's bytes decode to: the
// window receives those characters, one above U+FFFF as the two WM_CHAR of
// its surrogate pair.
TEST_F(SendKeysWine, LiteralTextBeyondTheAnsiCodePage)
{
    EXPECT_EQ(TypeLiteralText(u"Grüße é Ω€ 東京 \U0001F600.", true), 0u);
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    EXPECT_EQ(receiver_->Text(), L"Grüße é Ω€ 東京 \U0001F600.") << LogText();
    const std::vector<std::string> log = NewLog();
    std::vector<std::string> chars;
    for (const std::string& line : log)
        if (line.rfind("WM_CHAR ", 0) == 0) chars.push_back(line);
    const auto high = std::find(chars.begin(), chars.end(), Char(0xD83D));
    ASSERT_NE(high, chars.end()) << LogText();
    ASSERT_NE(high + 1, chars.end());
    EXPECT_EQ(high[1], Char(0xDE00));
    ExpectNoModifierDown(log);
}

TEST_F(SendKeysWine, LiteralText)
{
    std::string text;
    std::wstring expected;
    for (int c = 0x20; c < 0x7F; ++c) {
        text += static_cast<char>(c);
        expected += static_cast<wchar_t>(c);
    }
    text += "\t\r\n\x1D"
            "end";
    expected += L"\t\r\nend";
    EXPECT_EQ(TypeLiteralText(Ansi(text), true), 1u);
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    EXPECT_EQ(receiver_->Text(), expected);
    const std::vector<std::string> log = NewLog();
    ExpectNoModifierDown(log);
    // GS is not typed: neither as a character nor as Ctrl+]; no Ctrl or
    // Alt at all.
    EXPECT_EQ(std::find(log.begin(), log.end(), Char(0x1D)), log.end());
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("vk=11 "), std::string::npos) << line;
        EXPECT_EQ(line.find("vk=12 "), std::string::npos) << line;
    }
    // A character without a key (here '(' and ')' when the layout has none)
    // arrives as a Unicode character through VK_PACKET.
    if (VkKeyScanA('(') == -1) {
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("WM_KEYDOWN vk=E7 ", 0) == 0;
        })) << LogText();
    }
    // One Enter for the CR LF pair.
    EXPECT_EQ(std::count(log.begin(), log.end(), Key("WM_KEYDOWN", VK_RETURN)), 1);
}

TEST_F(SendKeysWine, NoModifierStaysDown)
{
    EXPECT_TRUE(SendKeys(Ansi("+(ab"), true)); // a group never closed
    EXPECT_THROW(SendKeys(Ansi("+(c{ENTER x}"), true), EConvertError);
    EXPECT_THROW(SendKeys(Ansi("^%(+{ENTER -}"), true), EConvertError);
    EXPECT_TRUE(SendKeys(Ansi("d"), true));
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    EXPECT_EQ(receiver_->Text(), L"ABCd") << LogText();
    ExpectNoModifierDown(NewLog());
}

TEST_F(SendKeysWine, ControlBytesInsideAPacketNeitherCutNorPaste)
{
    // The edit holds a selected text: as characters, 0x18 would cut it to
    // the clipboard and 0x16 paste it back, 0x03 copy it, 0x1A undo.
    ASSERT_TRUE(SetClipboardText(L"CLIP"));
    DWORD_PTR result = 0;
    SendMessageTimeoutW(static_cast<HWND>(receiver_->Edit()), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"XYZ"),
                        SMTO_ABORTIFHUNG, 5000, &result);
    SendMessageTimeoutW(static_cast<HWND>(receiver_->Edit()), EM_SETSEL, 0, -1, SMTO_ABORTIFHUNG, 5000,
                        &result);
    EXPECT_EQ(TypeLiteralText(Ansi("\x03\x18"
                                   "12\x16"
                                   "34\x1A\x16"
                                   "5\x7F"),
                              true),
              6u);
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    EXPECT_EQ(receiver_->Text(), L"12345") << LogText();
    EXPECT_EQ(ClipboardText(), L"CLIP");
    const std::vector<std::string> log = NewLog();
    for (unsigned ch : {0x03u, 0x16u, 0x18u, 0x1Au, 0x7Fu})
        EXPECT_EQ(std::find(log.begin(), log.end(), Char(ch)), log.end());
    ExpectNoModifierDown(log);
}

// A window of the typing thread that counts its timer ticks, the messages
// posted to it and those sent to it from another thread.
class CountingWindow {
public:
    CountingWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SerWedgeKeyDelayProbe";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, this);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CountingWindow() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }
    int Ticks = 0;
    int Posted = 0;
    int Sent = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<CountingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg == WM_TIMER) ++self->Ticks;
        if (self && msg == WM_APP) ++self->Posted;
        if (self && msg == WM_APP + 1) ++self->Sent;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    HWND window_ = nullptr;
};

// During the pauses the thread answers what other threads send to its
// windows, and nothing else: its timer, a message posted to it and its quit
// request wait, in the queue, for its own loop.
TEST_F(SendKeysWine, KeyDelayPausesAnswerSentMessagesOnly)
{
    constexpr uint32_t kDelayMs = 80;
    for (bool literal : {true, false}) {
        SCOPED_TRACE(literal ? "literal" : "key string");
        receiver_->ClearText();
        CountingWindow probe;
        ASSERT_NE(probe.Handle(), nullptr);
        SetTimer(probe.Handle(), 1, 10, nullptr);
        PostMessageW(probe.Handle(), WM_APP, 0, 0);
        PostQuitMessage(7);
        // Another thread asks the window while the keys go out; without a
        // loop of this test, only a pause can answer it.
        std::atomic<bool> answered{false};
        std::atomic<DWORD> answeredAt{0};
        std::thread other([&] {
            DWORD_PTR result = 0;
            answered =
                SendMessageTimeoutW(probe.Handle(), WM_APP + 1, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
            answeredAt = GetTickCount();
        });
        // The other thread's message waits for this thread before the typing
        // begins: only the pauses can answer it.
        const DWORD asked = GetTickCount();
        while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) {
            if (GetTickCount() - asked > 10000) break;
            Sleep(1);
        }
        EXPECT_TRUE(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)
            << "the other thread never asked";
        const DWORD start = GetTickCount();
        if (literal)
            TypeLiteralText(Ansi("a+c{"), false, kDelayMs);
        else
            EXPECT_TRUE(SendKeys(Ansi("a{+}c{{}"), false, kDelayMs));
        const DWORD end = GetTickCount();
        other.join();
        KillTimer(probe.Handle(), 1);
        EXPECT_TRUE(answered);
        EXPECT_LE(static_cast<DWORD>(answeredAt - start), end - start) << "answered after the typing";
        EXPECT_EQ(probe.Sent, 1);
        EXPECT_EQ(probe.Posted, 0);
        EXPECT_EQ(probe.Ticks, 0);
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit request was lost";
        EXPECT_EQ(msg.wParam, 7u);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        EXPECT_EQ(probe.Posted, 1); // still there for the loop

        ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
        EXPECT_EQ(receiver_->Text(), L"a+c{") << LogText();
        // Three pauses between four characters; loosely, as the clock is
        // coarse.
        EXPECT_GE(end - start, 3 * kDelayMs / 2);
        ExpectNoModifierDown(NewLog());
    }
}

} // namespace
