#pragma once
// The stored form of the serial port settings ("ComConfig"), 49 bytes:
//   offset 0, 1 byte:   port number, low 8 bits (the n of COMn)
//   offset 1, 28 bytes: the Win32 DCB, DCBlength (= 28) first
//   offset 29, 20 bytes: the Win32 COMMTIMEOUTS, five unsigned 32-bit fields
// All integers little-endian, as Windows lays the structures out on both
// x86 and x64 (neither structure holds a pointer).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr size_t kComConfigSize = 49;
inline constexpr size_t kComConfigDcbSize = 28;
inline constexpr size_t kComConfigTimeoutsSize = 20;

struct TComConfigRecord {
    uint8_t PortNumber = 0;
    std::array<uint8_t, kComConfigDcbSize> Dcb{};
    std::array<uint8_t, kComConfigTimeoutsSize> Timeouts{};
};

std::array<uint8_t, kComConfigSize> EncodeComConfig(const TComConfigRecord& record);

// The record held by exactly 49 bytes; nothing for any other size.
std::optional<TComConfigRecord> DecodeComConfig(const uint8_t* data, size_t size);
