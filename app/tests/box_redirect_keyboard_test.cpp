// The keyboard the program types packets through: every call reaches the
// real keyboard unchanged, and the interpreter's boxes go to the owner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/box_redirect_keyboard.h"
#include "keys/fake_keyboard.h"
#include "keys/sendkeys.h"

namespace {

// Key strings and literal texts that use every call of the keyboard: named
// keys, a bad name (a box), NumLock (the key-state array), modifiers and
// groups, a missing '}' (a box), characters without a key (Unicode), the
// receiving window's layout and the pauses of a key delay.
const char* const kKeyStrings[] = {"+(ab){FOO}{NUMLOCK}~x%{TAB 2}", "1{BAR}2{ENTER", "{!}^c"};
const std::string kLiteral = std::string("a+^{}\t\r\n") + "\xE9" + "z";

void TypeAll(TKeyboardPlatform& keyboard)
{
    for (const char* keys : kKeyStrings) SendKeys(keyboard, keys, true);
    TypeLiteralText(keyboard, kLiteral, true);
    // With a key delay: the pauses between characters.
    SendKeys(keyboard, "ab", true, 10);
    TypeLiteralText(keyboard, "cd", true, 10);
}

TEST(BoxRedirectKeyboard, ForwardsEveryCallAndHandsTheBoxesOver)
{
    TFakeKeyboard direct;
    TypeAll(direct);
    ASSERT_EQ(direct.MessageBoxes().size(), 3u); // the fixture shows boxes

    TFakeKeyboard keyboard;
    std::vector<TMessageBoxRecord> handed;
    TBoxRedirectKeyboard redirect(keyboard, [&](const std::string& text, const std::string& caption) {
        handed.push_back({text, caption});
    });
    TypeAll(redirect);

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
