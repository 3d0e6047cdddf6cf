/*
 * Checks TrimPacketText against a table of packets: 0x7F and 0xA0 stay even at the ends, unlike
 * NUL, blanks, tabs and line ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/delivery/packet_text.h"

namespace {

TEST(PacketText, TrimsBlanksAndControlCharactersAtBothEndsOnly)
{
    const struct {
        // A std::string built with an explicit length can hold NULs: the five bytes NUL A NUL B
        // NUL keep their middle three.
        std::string data;
        std::string text;
    } cases[] = {
        {"12345\r\n", "12345"},
        {"\r\n", ""},
        {"", ""},
        {" \t 12\t34 \t\r\n", "12\t34"},
        {std::string("\0A\0B\0", 5), std::string("A\0B", 3)},
        {"4142#", "4142#"},
        {"\x7f"
         "x\x7f",
         "\x7f"
         "x\x7f"},
        {"\xA0"
         "x",
         "\xA0"
         "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimPacketText(c.data), c.text);
}

} // namespace
