/*
 * Divides the time left evenly, rounding down: 1000 over 3 gives 333.
 */
#include "components/net/address_share.h"

uint32_t AddressShareMs(uint32_t leftMs, size_t addressesLeft)
{
    if (addressesLeft <= 1) return leftMs;
    return static_cast<uint32_t>(leftMs / addressesLeft);
}
