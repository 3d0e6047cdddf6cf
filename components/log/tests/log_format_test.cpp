#include <gtest/gtest.h>

#include <string>

#include "components/log/log_format.h"

using namespace std::string_literals;

TEST(LogFormat, EscapesEveryCharacterBelow32)
{
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Sent: 12345{enter}", "Sent: 12345{enter}"},
        {"a\rb", "a\\0Dhb"},
        {"\r\n", "\\0Dh\\0Ah"},
        {"\0"s, "\\00h"},
        {"x\0y"s, "x\\00hy"},
        {"\t", "\\09h"},
        {"\x1b", "\\1Bh"},
        {"\x1f", "\\1Fh"},
        {" ", " "},                       // 32 stays
        {"\x7f\x80\xff", "\x7f\x80\xff"}, // high bytes stay as they are
        {"\\", "\\"},                     // a backslash is not escaped
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeLogText(c.text), c.expected) << c.text;
}

TEST(LogFormat, StampAndLine)
{
    EXPECT_EQ(LogStamp(true, "15/12/2026", true, "03:26:39"), "[15/12/2026 03:26:39] ");
    EXPECT_EQ(LogStamp(true, "15/12/2026", false, "03:26:39"), "[15/12/2026] ");
    EXPECT_EQ(LogStamp(false, "15/12/2026", true, "03:26:39"), "[03:26:39] ");
    EXPECT_EQ(LogStamp(false, "15/12/2026", false, "03:26:39"), "");

    EXPECT_EQ(FormatLogLine("[15.12.2026 03:26:39] ", "Comm: a\rb"), "[15.12.2026 03:26:39] Comm: a\\0Dhb");
    EXPECT_EQ(LogRecord("[d t] x"), "\r\n[d t] x");
    EXPECT_EQ(LogHeaderText("TLogFile", "Windows 10.0 build 19045"), "TLogFile, Windows 10.0 build 19045");
}

TEST(LogFormat, KeepNewestBytes)
{
    struct Case {
        std::string content;
        size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"\r\naa\r\nbb", 8, "\r\naa\r\nbb"}, // fits exactly
        {"\r\naa\r\nbb", 7, "\r\nbb"},       // cut at the next record
        {"\r\naa\r\nbb", 4, "\r\nbb"},       // exactly the newest record
        {"\r\naa\r\nbb", 3, "\nbb"},         // one record longer than the limit
        {"\r\naa\r\nbbb", 6, "\r\nbbb"},     // tail starts inside a record
        {"\r\na\r\nbb\r\nc", 6, "\r\nc"},    // tail starts on the LF of a break
        {"\r\naaaa\r\nb\r\nc", 9, "\r\nb\r\nc"},
        {"\r\naa", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const std::string kept = KeepNewestBytes(c.content, c.limit);
        EXPECT_EQ(kept, c.expected) << "limit " << c.limit;
        EXPECT_LE(kept.size(), c.limit);
    }
}
