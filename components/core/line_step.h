#pragma once
// What a request does on the serial line, step by step: bytes written, a
// line pulse (break, DTR or RTS dropped for a time and raised again), or a
// pause. Portable: the request text reads into these, and the port's writer
// thread carries them out in order.

#include <cstdint>
#include <string>
#include <vector>

struct TLineStep {
    enum class TKind : uint8_t { Write, Break, Dtr, Rts, Wait };
    TKind Kind = TKind::Write;
    std::string Bytes; // Write: the bytes
    uint32_t Ms = 0;   // Break, Dtr, Rts, Wait: the milliseconds

    bool operator==(const TLineStep&) const = default;
};

using TLineSteps = std::vector<TLineStep>;
