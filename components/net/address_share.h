#pragma once
// How a connection's time limit is shared out among the addresses of a
// host name, tried one after the other: each gets an equal share of what is
// left, so that one address that never answers (a stale IPv6 record) does
// not use the whole limit, and an address that fails at once leaves its
// share to the rest. The last address gets all that is left.

#include <cstddef>
#include <cstdint>

// The milliseconds the next address may take, out of leftMs for
// addressesLeft addresses (this one included; 0 is taken as 1).
uint32_t AddressShareMs(uint32_t leftMs, size_t addressesLeft);
