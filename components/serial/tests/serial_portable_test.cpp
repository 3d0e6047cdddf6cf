// Port names and the stored settings record: the portable parts.

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "components/serial/tests/com_config_sizes.h"
#include "components/serial/serial_config_record.h"
#include "components/serial/serial_port_names.h"

namespace {

TEST(ComPortNumber, ReadsOnlyComFollowedByANumber)
{
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"COM1", 1},
        {"COM10", 10},
        {"com3", 3},
        {"Com255", 255},
        {"COM256", 256},
        {"COM0", -1},
        {"COM", -1},
        {"COM01", -1},
        {"COM1 ", -1},
        {" COM1", -1},
        {"COM-1", -1},
        {"COM+1", -1},
        {"LPT1", -1},
        {"CNCA0", -1},
        {"", -1},
        {"COM99999999999", -1},
        {"COM2147483647", 2147483647},
        {"COM2147483648", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ComPortNumber(c.name), c.number) << c.name;
}

TEST(SortComPortNames, AscendingByNumberNotByText)
{
    EXPECT_EQ(SortComPortNames({"COM10", "COM3", "COM1"}),
              (std::vector<std::string>{"COM1", "COM3", "COM10"}));
    EXPECT_EQ(SortComPortNames({"COM2", "COM12", "COM100", "COM21", "COM1"}),
              (std::vector<std::string>{"COM1", "COM2", "COM12", "COM21", "COM100"}));
}

TEST(SortComPortNames, DropsOtherNamesAndDuplicates)
{
    EXPECT_EQ(SortComPortNames({"CNCA0", "com4", "COM4", "", "COM0", "COM2"}),
              (std::vector<std::string>{"COM2", "COM4"}));
    EXPECT_TRUE(SortComPortNames({}).empty());
}

TEST(ComConfigRecord, LaysOutPortDcbAndTimeoutsIn49Bytes)
{
    TComConfigRecord record;
    record.PortNumber = 7;
    std::iota(record.Dcb.begin(), record.Dcb.end(), uint8_t{100});
    std::iota(record.Timeouts.begin(), record.Timeouts.end(), uint8_t{200});
    const auto bytes = EncodeComConfig(record);
    ASSERT_EQ(bytes.size(), 49u);
    EXPECT_EQ(bytes[0], 7);
    for (size_t i = 0; i < 28; ++i) EXPECT_EQ(bytes[1 + i], 100 + i);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(bytes[29 + i], 200 + i);

    const auto decoded = DecodeComConfig(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->PortNumber, 7);
    EXPECT_EQ(decoded->Dcb, record.Dcb);
    EXPECT_EQ(decoded->Timeouts, record.Timeouts);
}

TEST(ComConfigRecord, OtherSizesAreNotARecord)
{
    std::vector<uint8_t> bytes(60, 1);
    for (size_t size : kComConfigOtherSizes) EXPECT_FALSE(DecodeComConfig(bytes.data(), size)) << size;
    EXPECT_FALSE(DecodeComConfig(nullptr, 49));
}

} // namespace
