#pragma once
// The stored form of the serial port settings ("ComConfig"), 49 bytes:
//   offset 0, 1 byte:   port number, low 8 bits (the n of COMn)
//   offset 1, 28 bytes: the Win32 DCB, DCBlength (= 28) first
//   offset 29, 20 bytes: the Win32 COMMTIMEOUTS, five unsigned 32-bit fields
// All integers little-endian, as Windows lays the structures out on both
// x86 and x64 (neither structure holds a pointer).
//
// A port number above 255 does not fit offset 0: the whole number is kept
// apart from the record (LargePortNumber, stored as a value of its own) and
// taken back only when its low 8 bits agree with offset 0, so that a record
// written later by a program that knows only the 49 bytes wins.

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
    // The whole port number when it is above 255, else 0; not one of the 49
    // bytes.
    uint32_t LargePortNumber = 0;
};

// The record's port number: LargePortNumber when it is above 255 and agrees
// with the low 8 bits at offset 0, else offset 0 (0: none stored).
int ComConfigPortNumber(const TComConfigRecord& record);
// Sets PortNumber and LargePortNumber for port n (n >= 1).
void SetComConfigPortNumber(TComConfigRecord& record, int n);

std::array<uint8_t, kComConfigSize> EncodeComConfig(const TComConfigRecord& record);

// The record held by exactly 49 bytes; nothing for any other size.
std::optional<TComConfigRecord> DecodeComConfig(const uint8_t* data, size_t size);
