// The rates the line settings window offers: the usual ones, and a rate set
// elsewhere shown in its place among them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/link/line_settings_choices.h"

namespace {

const std::vector<uint32_t> kUsual = {110,   300,   600,    1200,   2400,   4800,   9600,   14400, 19200,
                                      38400, 57600, 115200, 128000, 230400, 256000, 460800, 921600};

TEST(LineSettingsChoices, TheUsualRatesWithACurrentRateInItsPlace)
{
    const struct {
        uint32_t current;
        int index; // where current stands; -1: not shown
    } cases[] = {
        {9600, 6},                                     // a usual rate: the list as it is
        {110, 0},          {921600, 16}, {250000, 14}, // between two usual rates
        {75, 0},                                       // below the lowest
        {1000000, 17},                                 // above the highest
        {0, -1},                                       // not a rate
        {4294967295u, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        const std::vector<uint32_t> rates = BaudRateChoices(c.current);
        std::vector<uint32_t> expected = kUsual;
        if (c.index >= 0 && (size_t(c.index) >= kUsual.size() || kUsual[size_t(c.index)] != c.current))
            expected.insert(expected.begin() + c.index, c.current);
        EXPECT_EQ(rates, expected);
        EXPECT_EQ(BaudRateChoiceIndex(rates, c.current), c.index);
    }
}

} // namespace
