// The connection's time limit shared among a host's addresses.

#include <gtest/gtest.h>

#include "components/net/address_share.h"

namespace {

TEST(AddressShare, EachAddressGetsItsShareOfWhatIsLeft)
{
    const struct {
        uint32_t left;
        size_t addresses;
        uint32_t share;
    } cases[] = {
        {5000, 1, 5000},                                   // one address: all of it
        {5000, 2, 2500},                                   // a silent first address leaves the second half
        {2500, 1, 2500}, {5000, 3, 1666}, {4990, 2, 2495}, // the first failed at once: the rest shared anew
        {5000, 0, 5000}, {0, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " ms for " + std::to_string(c.addresses));
        EXPECT_EQ(AddressShareMs(c.left, c.addresses), c.share);
    }
}

} // namespace
