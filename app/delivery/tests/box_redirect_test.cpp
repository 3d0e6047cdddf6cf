// The boxes the program types packets with: the interpreter's boxes go to
// the owner, and typing through them differs from typing with the system's
// boxes in nothing else.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/delivery/box_redirect.h"
#include "tools/testsupport/keys/fake_keyboard.h"
#include "keys/sendkeys.h"

namespace {

// Key strings and literal texts that show boxes on the way (a bad name, a
// missing '}') between keys of every kind, with and without a key delay.
const char16_t* const kKeyStrings[] = {u"+(ab){FOO}{NUMLOCK}~x%{TAB 2}", u"1{BAR}2{ENTER", u"{!}^c"};
const std::u16string kLiteral = u"a+^{}\t\r\néz\U0001F600";

void TypeAll(const TTypingPlatform& platform)
{
    for (const char16_t* keys : kKeyStrings) SendKeys(platform, keys, true);
    TypeLiteralText(platform, kLiteral, true);
    SendKeys(platform, u"a{FOO}b", true, 10);
    TypeLiteralText(platform, u"cd", true, 10);
}

TEST(BoxRedirect, HandsTheBoxesOverAndTypesTheSame)
{
    TFakeKeyboard direct;
    TypeAll(direct);
    ASSERT_EQ(direct.MessageBoxes().size(), 4u); // the fixture shows boxes

    TFakeKeyboard keyboard;
    std::vector<TMessageBoxRecord> handed;
    TBoxRedirect boxes([&](const std::string& text, const std::string& caption) {
        handed.push_back({text, caption});
    });
    TypeAll(TTypingPlatform(keyboard, keyboard, boxes));

    // The same calls in the same order, less the boxes.
    std::vector<std::string> expected;
    for (const std::string& line : direct.Trace())
        if (line.rfind("msgbox", 0) != 0) expected.push_back(line);
    EXPECT_EQ(keyboard.Trace(), expected);
    EXPECT_EQ(keyboard.Events(), direct.Events());
    EXPECT_TRUE(keyboard.MessageBoxes().empty());
    EXPECT_EQ(handed, direct.MessageBoxes());
    EXPECT_EQ(handed.front(), (TMessageBoxRecord{"Invalid Key Name", "SendKeys"}));
    EXPECT_TRUE(keyboard.KeysDown().empty());
}

} // namespace
