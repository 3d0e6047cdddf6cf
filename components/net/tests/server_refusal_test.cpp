// The words of a device server that takes a connection only to refuse it:
// what is told of them, and which first bytes are worth waiting on.

#include <gtest/gtest.h>

#include <string>

#include "components/net/server_refusal.h"

namespace {

TEST(ServerRefusal, TellsTheFirstLineCleanOfLineEndsAndUnreadableBytes)
{
    const struct {
        std::string held;
        std::string words;
    } cases[] = {
        {"Port already in use\r\n", "Port already in use"},
        {"Port already in use\n\r", "Port already in use"},
        {"Port's device already in use\r\n", "Port's device already in use"},
        {"Port's device failed open\r\n", "Port's device failed open"},
        {"\r\n  Port busy  \r\nsecond line\r\n", "Port busy"},
        {"", ""},
        {"\r\n\n", ""},
        {std::string("Po\0rt\x1B[2J\x80 ok", 13), "Port[2J ok"},
        {std::string(200, 'x'), std::string(kMaxRefusalWords, 'x')},
        // An RFC 2217 port that negotiates first: WILL COM-PORT-OPTION (44
        // is a comma) and a subnegotiation are no words.
        {"\xFF\xFB\x2C\xFF\xFA\x2C\x65\x01\xFF\xF0Port already in use\r\n", "Port already in use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        EXPECT_EQ(RefusalWords(c.held), c.words);
    }
}

TEST(ServerRefusal, OnlyTheStartOfARefusalLineIsWorthWaitingOn)
{
    EXPECT_FALSE(MayBeRefusalWords(""));
    EXPECT_FALSE(MayBeRefusalWords("\r\n"));
    EXPECT_TRUE(MayBeRefusalWords("Po"));
    EXPECT_TRUE(MayBeRefusalWords("Port's device"));
    EXPECT_FALSE(MayBeRefusalWords("8237059736947\r\n"));
    EXPECT_FALSE(MayBeRefusalWords("port"));
    EXPECT_TRUE(MayBeRefusalWords(std::string("\xFF\xFD\0Port", 7)));
}

} // namespace
