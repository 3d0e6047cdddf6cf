// SendKeys and literal typing through user32 into the receiver program, a
// separate process whose edit control has the keyboard focus: what the edit
// holds afterwards, the exact key messages where they matter, and that no
// modifier is left down.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "components/sysutils.h"
#include "keys/sendkeys.h"
#include "tools/receiver/receiver_client.h"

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
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end());
    }

    static std::string Key(const char* msg, UINT vk, bool ext = false)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s vk=%02X scan=%02X ext=%d", msg, vk, MapVirtualKeyA(vk, 0) & 0xFF, ext ? 1 : 0);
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
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) EXPECT_EQ(GetAsyncKeyState(vk) & 0x8000, 0) << "vk " << vk;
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
    EXPECT_TRUE(SendKeys(text, true));
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    // A one-character item without a key on the layout is skipped silently;
    // Wine's layout built from the X keymap has no key for '(' under Xvfb.
    const std::wstring paren = VkKeyScanA('(') != -1 ? L"(" : L"";
    EXPECT_EQ(receiver_->Text(), L"SabC\tDEf{}+" + paren + L"%~^\r\nyEEE!") << LogText();
    ExpectNoModifierDown(NewLog());
}

TEST_F(SendKeysWine, ExactKeyMessages)
{
    EXPECT_TRUE(SendKeys("+a{DEL}", false));
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    const std::vector<std::string> expected = {
        Key("WM_KEYDOWN", VK_SHIFT), Key("WM_KEYDOWN", 'A'),        Char('A'),
        Key("WM_KEYUP", 'A'),        Key("WM_KEYUP", VK_SHIFT),     Key("WM_KEYDOWN", VK_DELETE, true),
        Key("WM_KEYUP", VK_DELETE, true),
    };
    EXPECT_EQ(NewLog(), expected);
}

TEST_F(SendKeysWine, LiteralText)
{
    std::string text;
    std::wstring expected;
    for (int c = 0x20; c < 0x7F; ++c) {
        text += static_cast<char>(c);
        expected += static_cast<wchar_t>(c);
    }
    text += "\t\r\n\x1D" "end";
    expected += L"\t\r\nend"; // the edit control does not insert the GS character
    TypeLiteralText(text, true);
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    EXPECT_EQ(receiver_->Text(), expected);
    const std::vector<std::string> log = NewLog();
    ExpectNoModifierDown(log);
    // GS arrives as a character, not as Ctrl+]; no Ctrl or Alt at all.
    EXPECT_NE(std::find(log.begin(), log.end(), Char(0x1D)), log.end());
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("vk=11 "), std::string::npos) << line;
        EXPECT_EQ(line.find("vk=12 "), std::string::npos) << line;
    }
    // A character without a key (here '(' and ')' when the layout has none)
    // arrives as a Unicode character through VK_PACKET.
    if (VkKeyScanA('(') == -1) {
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [](const std::string& line) { return line.rfind("WM_KEYDOWN vk=E7 ", 0) == 0; }))
            << LogText();
    }
    // One Enter for the CR LF pair.
    EXPECT_EQ(std::count(log.begin(), log.end(), Key("WM_KEYDOWN", VK_RETURN)), 1);
}

TEST_F(SendKeysWine, NoModifierStaysDown)
{
    EXPECT_TRUE(SendKeys("+(ab", true)); // a group never closed
    EXPECT_THROW(SendKeys("+(c{ENTER x}", true), EConvertError);
    EXPECT_THROW(SendKeys("^%(+{ENTER -}", true), EConvertError);
    EXPECT_TRUE(SendKeys("d", true));
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    EXPECT_EQ(receiver_->Text(), L"ABCd") << LogText();
    ExpectNoModifierDown(NewLog());
}

} // namespace
