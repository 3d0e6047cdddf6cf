#pragma once
// The serial line settings that a device server is asked to use (the COM
// port option of Telnet, RFC 2217), read from the stored port settings
// record ("ComConfig"), so that "COM parameters" edits them for a network
// device as for a COM port. The numbers are the option's own codes.

#include <cstdint>
#include <string>

#include "components/serial/serial_config_record.h"

enum class TComParityCode : uint8_t { None = 1, Odd = 2, Even = 3, Mark = 4, Space = 5 };
enum class TComStopCode : uint8_t { One = 1, Two = 2, OneAndHalf = 3 };
enum class TComFlowCode : uint8_t { None = 1, XonXoff = 2, Hardware = 3 };

struct TComLineSettings {
    uint32_t BaudRate = 9600;
    uint8_t DataSize = 8; // 5 to 8
    TComParityCode Parity = TComParityCode::None;
    TComStopCode StopSize = TComStopCode::One;
    TComFlowCode Control = TComFlowCode::Hardware;

    bool operator==(const TComLineSettings&) const = default;
};

// The settings held by the record's DCB: its baud rate, byte size, parity
// and stop bits; RTS/CTS handshake when it watches CTS or hands RTS over
// to handshaking, XON/XOFF when it uses either of those, else none. Values
// that a DCB cannot hold (a byte size outside 5 to 8, a parity or stop bits
// code above the known ones) give the defaults above.
TComLineSettings ComLineSettingsFromRecord(const TComConfigRecord& record);

// "19200 7E1 RTS/CTS", as the log shows the settings.
std::string ComLineSettingsText(const TComLineSettings& settings);
