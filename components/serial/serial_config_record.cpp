/*
 * Packs serial port settings into 49 fixed bytes and unpacks them again, and splits a port number
 * into the low byte held there and a whole number kept beside it.
 */
#include "components/serial/serial_config_record.h"

#include <algorithm>

std::array<uint8_t, kComConfigSize> EncodeComConfig(const TComConfigRecord& record)
{
    std::array<uint8_t, kComConfigSize> bytes{};
    bytes[0] = record.PortNumber;
    std::copy(record.Dcb.begin(), record.Dcb.end(), bytes.begin() + 1);
    std::copy(record.Timeouts.begin(), record.Timeouts.end(), bytes.begin() + 1 + kComConfigDcbSize);
    return bytes;
}

// LargePortNumber stays 0 here, since it is not among the bytes; a caller that has it must set it
// afterwards.
std::optional<TComConfigRecord> DecodeComConfig(const uint8_t* data, size_t size)
{
    if (!data || size != kComConfigSize) return std::nullopt;
    TComConfigRecord record;
    record.PortNumber = data[0];
    std::copy(data + 1, data + 1 + kComConfigDcbSize, record.Dcb.begin());
    std::copy(data + 1 + kComConfigDcbSize, data + kComConfigSize, record.Timeouts.begin());
    return record;
}

int ComConfigPortNumber(const TComConfigRecord& record)
{
    const uint32_t large = record.LargePortNumber;
    // Port 300 is kept as byte 44 (300 & 0xFF) with 300 beside it, and reads back as 300. If the
    // byte has since become 5, the two disagree and 5 is returned. The upper bound keeps the cast
    // within int.
    if (large > 255 && large <= 0x7FFFFFFF && (large & 0xFF) == record.PortNumber)
        return static_cast<int>(large);
    return record.PortNumber;
}

void SetComConfigPortNumber(TComConfigRecord& record, int n)
{
    record.PortNumber = static_cast<uint8_t>(n & 0xFF);
    record.LargePortNumber = n > 255 ? static_cast<uint32_t>(n) : 0;
}
