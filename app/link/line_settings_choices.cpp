/*
 * Builds the list of baud rates to choose from and finds a rate's place in it.
 */
#include "app/link/line_settings_choices.h"

#include <algorithm>

namespace {

// Must stay in ascending order, since lower_bound relies on it.
constexpr uint32_t kUsualRates[] = {110,   300,   600,    1200,   2400,   4800,   9600,   14400, 19200,
                                    38400, 57600, 115200, 128000, 230400, 256000, 460800, 921600};

} // namespace

std::vector<uint32_t> BaudRateChoices(uint32_t current)
{
    std::vector<uint32_t> rates(std::begin(kUsualRates), std::end(kUsualRates));
    const auto at = std::lower_bound(rates.begin(), rates.end(), current);
    // For 10000, at points to 14400 and the rate goes in between 9600 and 14400; above 921600 it
    // is the end and the rate is appended.
    if (current != 0 && (at == rates.end() || *at != current)) rates.insert(at, current);
    return rates;
}

int BaudRateChoiceIndex(const std::vector<uint32_t>& choices, uint32_t current)
{
    const auto at = std::find(choices.begin(), choices.end(), current);
    return at == choices.end() ? -1 : static_cast<int>(at - choices.begin());
}
