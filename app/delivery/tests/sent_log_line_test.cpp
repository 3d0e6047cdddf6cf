/*
 * Pins the exact wording of the log line for a sent packet. The rule and the paste stand in a
 * parenthesis before the colon, the counts of what was not typed in one after the text, and each
 * part is left out when it has nothing to tell.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/delivery/sent_log_line.h"

namespace {

TEST(SentLogLine, NamesTheControlCharactersThatWereNotTyped)
{
    EXPECT_EQ(SentLogLine("12345{enter}", 0), "Sent: 12345{enter}");
    // The literal is split because a hex escape takes every hex digit that follows: \x16b would be
    // read as one character.
    EXPECT_EQ(SentLogLine(std::string("a\x16"
                                      "b{enter}"),
                          1),
              "Sent: a\x16"
              "b{enter} (1 control character not typed)");
    EXPECT_EQ(SentLogLine("a\x16\x18"
                          "b",
                          2),
              "Sent: a\x16\x18"
              "b (2 control characters not typed)");
    EXPECT_EQ(SentLogLine("", 12), "Sent:  (12 control characters not typed)");
}

TEST(SentLogLine, CountsTheBytesNotValidInTheDevicesEncodingBesideTheControls)
{
    EXPECT_EQ(SentLogLine("a\xFF{enter}", 0, 1, "not valid UTF-8"),
              "Sent: a\xFF{enter} (1 byte not valid UTF-8, not typed)");
    // E2 82 begins a three-byte UTF-8 character that never ends; its bytes are counted, so this is
    // 2 and not 1.
    EXPECT_EQ(SentLogLine("ok\xE2\x82", 0, 2, "not valid UTF-8"),
              "Sent: ok\xE2\x82 (2 bytes not valid UTF-8, not typed)");
    EXPECT_EQ(SentLogLine("\x93", 0, 1, "not valid in code page 932"),
              "Sent: \x93 (1 byte not valid in code page 932, not typed)");
    EXPECT_EQ(SentLogLine("a\x16\xFF\xFE", 1, 2, "not valid UTF-8"),
              "Sent: a\x16\xFF\xFE (1 control character not typed; 2 bytes not valid UTF-8, not typed)");
    // A count of zero drops the parenthesis even though a reason is passed.
    EXPECT_EQ(SentLogLine("abc", 0, 0, "not valid UTF-8"), "Sent: abc");
}

TEST(SentLogLine, NamesTheRuleAndThePasteInOneParenthesis)
{
    EXPECT_EQ(SentLogLine("S S     0.125 kg{enter}", 0, 0, "", 0, false, 2),
              "Sent (rule 2): S S     0.125 kg{enter}");
    EXPECT_EQ(SentLogLine("abc{enter}", 0, 0, "", 0, true, 0), "Sent (pasted): abc{enter}");
    EXPECT_EQ(SentLogLine("abc{enter}", 1, 0, "", 0, true, 12),
              "Sent (rule 12, pasted): abc{enter} (1 control character not typed)");
}

} // namespace
