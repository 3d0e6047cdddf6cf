// Literal typing and key strings into the receiver program on a German
// keyboard: the run gives the X display the layout "de" before Wine starts
// (run-wine-test.sh --xkb-layout), so Wine's keyboard is QWERTZ with '@' on
// AltGr+Q and dead keys for the accents. What the edit holds afterwards is
// the text sent, the keys are the German ones (characters behind AltGr or a
// dead key go as Unicode characters), and no modifier stays down. Wine has
// one layout for every thread, so this shows the keys of another layout,
// not the choice among threads (the native tests show that).

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "keys/sendkeys.h"
#include "keys/text_decoder.h"
#include "keys/tests/ansi_text.h"
#include "tools/receiver/receiver_client.h"

namespace {

bool KeyboardIsGerman()
{
    return static_cast<uint16_t>(VkKeyScanA('@')) == 0x0651 && (MapVirtualKeyA('Z', 0) & 0xFF) == 0x15;
}

std::wstring FromAnsi(const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return wide;
}

class GermanLayoutWine : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        german_ = KeyboardIsGerman();
        if (!german_) return;
        receiver_ = std::make_unique<TestReceiver>();
        ok_ = receiver_->Start() && receiver_->WaitForFocus();
        if (!ok_) error_ = receiver_->Error();
    }
    static void TearDownTestSuite() { receiver_.reset(); }

    void SetUp() override
    {
        if (!german_)
            GTEST_SKIP() << "the keyboard is not German (an existing X display keeps its own layout): '@' is "
                         << std::hex << VkKeyScanA('@');
        ASSERT_TRUE(ok_) << error_;
        ASSERT_TRUE(receiver_->WaitForFocus()) << receiver_->Error();
        receiver_->ClearText();
        mark_ = receiver_->Log().size();
    }

    std::vector<std::string> NewLog() const
    {
        std::vector<std::string> all = receiver_->Log();
        return std::vector<std::string>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end());
    }
    std::string LogText() const
    {
        std::string s;
        for (const std::string& line : NewLog()) s += line + "\n";
        return s;
    }
    static bool Has(const std::vector<std::string>& log, const char* line)
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    static void ExpectNoModifierDown()
    {
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
            EXPECT_EQ(GetAsyncKeyState(vk) & 0x8000, 0) << "vk " << vk;
    }

    static bool german_;
    static std::unique_ptr<TestReceiver> receiver_;
    static bool ok_;
    static std::string error_;
    size_t mark_ = 0;
};

bool GermanLayoutWine::german_ = false;
std::unique_ptr<TestReceiver> GermanLayoutWine::receiver_;
bool GermanLayoutWine::ok_ = false;
std::string GermanLayoutWine::error_;

TEST_F(GermanLayoutWine, LiteralTextArrivesWhole)
{
    // Letters that change places, shifted digits and punctuation on their
    // German keys, and characters that have no key or only a dead one
    // (sent as Unicode characters).
    const std::string text = "zyZY<>#'+*?-_.:,;\xE4\xDF^\xB4`\xE9!\"$%&/()=";
    EXPECT_EQ(TypeLiteralText(Ansi(text), true), 0u);
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    EXPECT_EQ(receiver_->Text(), FromAnsi(text)) << LogText();
    const std::vector<std::string> log = NewLog();
    EXPECT_TRUE(Has(log, "WM_KEYDOWN vk=5A scan=15 ext=0")) << LogText();
    EXPECT_TRUE(Has(log, "WM_KEYDOWN vk=59 scan=2C ext=0")) << LogText();
    ExpectNoModifierDown();
}

TEST_F(GermanLayoutWine, AltGrAndDeadKeyCharactersArriveAsThemselves)
{
    // '@' is AltGr+Q here, '^' a dead key. Sent as Ctrl+Alt+Q, '@' would be
    // a shortcut to many programs (and Wine makes AltGr characters only from
    // the right Alt key); a dead '^' would wait for the 'e' and make 'ê'.
    // They go as characters, without Ctrl or Alt. (Wine's keyboard has no
    // key at all for the dead keys' characters, so a key string skips them
    // as it skips any character without a key; the native tests show a
    // key string's dead keys.)
    EXPECT_EQ(TypeLiteralText(Ansi("@\x80{[]}\\~|^e"), true), 0u);
    EXPECT_TRUE(SendKeys(Ansi("@{{}{}}{~}e"), true));
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    EXPECT_EQ(receiver_->Text(), FromAnsi("@\x80{[]}\\~|^e@{}~e")) << LogText();
    for (const std::string& line : NewLog()) {
        EXPECT_EQ(line.find("vk=11"), std::string::npos) << LogText();
        EXPECT_EQ(line.find("vk=12"), std::string::npos) << LogText();
    }
    ExpectNoModifierDown();
}

TEST_F(GermanLayoutWine, AShortcutKeepsItsKeys)
{
    // Ctrl asked for with '@': Ctrl goes down, then the keys of '@'.
    EXPECT_TRUE(SendKeys(Ansi("^@"), true));
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    const std::vector<std::string> log = NewLog();
    const auto q = std::find(log.begin(), log.end(), "WM_KEYDOWN vk=51 scan=10 ext=0");
    ASSERT_NE(q, log.end()) << LogText();
    EXPECT_TRUE(std::find(log.begin(), q, "WM_KEYDOWN vk=11 scan=1D ext=0") != q) << LogText();
    ExpectNoModifierDown();
}

TEST_F(GermanLayoutWine, KeyStringCharacters)
{
    EXPECT_TRUE(SendKeys(Ansi("zy{z}+y~"), true));
    ASSERT_TRUE(receiver_->Sync()) << receiver_->Error();
    EXPECT_EQ(receiver_->Text(), L"zyZY\r\n") << LogText();
    EXPECT_TRUE(Has(NewLog(), "WM_KEYDOWN vk=5A scan=15 ext=0")) << LogText();
    ExpectNoModifierDown();
}

} // namespace
