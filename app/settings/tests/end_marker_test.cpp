/*
 * Checks the end-of-packet marker on its way from hexadecimal text to bytes, and the filter for
 * the keys typed into it. The shared cases run each stage by itself and then the whole conversion,
 * so a failure shows the stage that broke. Plain tests add the errors, the odd list items and the
 * key codes.
 */
#include <gtest/gtest.h>

#include "app/settings/end_marker.h"
#include "app/settings/tests/end_marker_cases.h"
#include "components/core/sysutils.h"

namespace {

class EndMarkerConversion : public testing::TestWithParam<TMarkerCase> {};

TEST_P(EndMarkerConversion, HexToBytes)
{
    const TMarkerCase& c = GetParam();
    EXPECT_EQ(HexToDecList(c.Hex), c.DecList);
    EXPECT_EQ(DecListToChars(c.DecList), c.Bytes);
    EXPECT_EQ(EndMarkerFromHex(c.Hex), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndMarkerConversion, testing::ValuesIn(MarkerCases()));

TEST(EndMarkerConversion, NonHexPairRaisesConversionErrorNamingThePair)
{
    // The "0" for an odd count goes in front before the text is cut into pairs: "0D'" becomes
    // "00D'", so the pair named is "D'".
    const struct {
        std::string hex;
        std::string message;
    } cases[] = {
        {"0.", "'$0.' is not a valid integer value"}, {"0D%A", "'$%A' is not a valid integer value"},
        {"G", "'$0G' is not a valid integer value"},  {"0D'", "'$D'' is not a valid integer value"},
        {" 1", "'$ 1' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            HexToDecList(c.hex);
            ADD_FAILURE() << "no error for " << c.hex;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, c.message) << c.hex;
        }
    }
}

TEST(EndMarkerConversion, DecListItemsThatAreNotNumbersGiveZeroAndLow8Bits)
{
    // 322 is 0x142 and its low byte 0x42 is "B"; "x" and the empty item give zero bytes, which the
    // explicit length 4 keeps in the expected string.
    EXPECT_EQ(DecListToChars("x,65,,322"), std::string("\0A\0B", 4));
}

TEST(EndMarkerKeyFilter, PassesHexDigitsAndBackspaceOnly)
{
    const struct {
        char typed;
        char result;
    } cases[] = {
        {'d', 'D'},
        {'a', 'A'},
        {'f', 'F'},
        {'0', '0'},
        {'9', '9'},
        {'C', 'C'},
        {'\b', '\b'},
        {'g', 0},
        {'G', 0},
        {' ', 0},
        {'-', 0},
        {'%', 0},
        {'\'', 0},
        {'.', 0},
        {'\x16', 0} /* Ctrl+V */,
        {'\x03', 0} /* Ctrl+C */,
        {'\r', 0},
        {'z', 0},
        {static_cast<char>(0xE4), 0},
    };
    for (const auto& c : cases) {
        char key = c.typed;
        FilterEndMarkerKey(key);
        EXPECT_EQ(key, c.result) << "typed code " << static_cast<int>(static_cast<unsigned char>(c.typed));
    }
}

} // namespace
