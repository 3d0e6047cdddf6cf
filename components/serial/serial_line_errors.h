#pragma once
// The words for the line errors a serial driver reports (ClearCommError's
// CE_* bits), for the log line "Line error on COM3: parity".

#include <cstdint>
#include <string>

// The CE_* bits, as Windows defines them.
enum : uint32_t {
    kLineErrorQueueOverflow = 0x0001, // CE_RXOVER: the driver's input queue overflowed
    kLineErrorOverrun = 0x0002,       // CE_OVERRUN: a character was lost in the hardware
    kLineErrorParity = 0x0004,        // CE_RXPARITY
    kLineErrorFraming = 0x0008,       // CE_FRAME
    kLineErrorBreak = 0x0010,         // CE_BREAK
};

// "parity", "framing, break", ...; bits without a word are shown together in
// hexadecimal ("0x0100"). Empty for 0.
std::string LineErrorText(uint32_t errors);

// "Line error on COM3: parity".
std::string LineErrorLine(const std::string& portName, uint32_t errors);
