/*
 * Translates a stored Win32 DCB, read byte by byte at fixed offsets, into the codes of the COM
 * port option, and prints such settings for the log. A field whose value is out of range is
 * skipped, so the default set by TComLineSettings stays; the flow control is the exception, since
 * its flags always lead to one of three codes.
 */
#include "components/net/com_line_settings.h"

namespace {

// Offsets in the Win32 DCB (little-endian): BaudRate, the flag bits,
// ByteSize, Parity, StopBits.
constexpr size_t kBaudOffset = 4;
constexpr size_t kFlagsOffset = 8;
constexpr size_t kByteSizeOffset = 18;
constexpr size_t kParityOffset = 19;
constexpr size_t kStopBitsOffset = 20;
// Flag bits: fOutxCtsFlow, fOutX, fInX, fRtsControl (two bits, 2 is
// handshake).
constexpr uint32_t kOutxCtsFlow = 1u << 2;
constexpr uint32_t kOutX = 1u << 8;
constexpr uint32_t kInX = 1u << 9;
constexpr uint32_t kRtsControlShift = 12;
constexpr uint32_t kRtsControlHandshake = 2;

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

TComLineSettings ComLineSettingsFromRecord(const TComConfigRecord& record)
{
    const uint8_t* dcb = record.Dcb.data();
    TComLineSettings settings;
    const uint32_t baud = ReadU32(dcb + kBaudOffset);
    if (baud > 0) settings.BaudRate = baud;
    const uint8_t size = dcb[kByteSizeOffset];
    if (size >= 5 && size <= 8) settings.DataSize = size;
    // NOPARITY 0, ODDPARITY 1, EVENPARITY 2, MARKPARITY 3, SPACEPARITY 4.
    const uint8_t parity = dcb[kParityOffset];
    // The option's parity codes run in the DCB's order but start at 1: EVENPARITY 2 becomes Even
    // 3.
    if (parity <= 4) settings.Parity = static_cast<TComParityCode>(parity + 1);
    // ONESTOPBIT 0, ONE5STOPBITS 1, TWOSTOPBITS 2.
    switch (dcb[kStopBitsOffset]) {
    case 0: settings.StopSize = TComStopCode::One; break;
    // Adding one, as for parity, would swap the last two: the option has 2 for two stop bits and 3
    // for one and a half.
    case 1: settings.StopSize = TComStopCode::OneAndHalf; break;
    case 2: settings.StopSize = TComStopCode::Two; break;
    default: break;
    }
    const uint32_t flags = ReadU32(dcb + kFlagsOffset);
    // Hardware wins when XON/XOFF bits are set as well. The mask 3 keeps both RTS bits: flags of
    // 0x2000 shifted by 12 give 2, handshake.
    if ((flags & kOutxCtsFlow) || ((flags >> kRtsControlShift) & 3) == kRtsControlHandshake)
        settings.Control = TComFlowCode::Hardware;
    else if (flags & (kOutX | kInX))
        settings.Control = TComFlowCode::XonXoff;
    else
        settings.Control = TComFlowCode::None;
    return settings;
}

std::string ComLineSettingsText(const TComLineSettings& settings)
{
    // The tables are indexed by the option's codes, which start at 1, so "?" fills slot 0; the
    // remainders below keep an odd code inside the table.
    static const char kParity[] = "?NOEMS";
    static const char* const kStop[] = {"?", "1", "2", "1.5"};
    static const char* const kFlow[] = {"?", "no flow control", "XON/XOFF", "RTS/CTS"};
    return std::to_string(settings.BaudRate) + " " + std::to_string(settings.DataSize) +
           kParity[static_cast<int>(settings.Parity) % 6] + kStop[static_cast<int>(settings.StopSize) % 4] +
           " " + kFlow[static_cast<int>(settings.Control) % 4];
}
