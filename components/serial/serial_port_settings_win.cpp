/*
 * Keeps the line settings in dcb_, handshake_ and timeouts_, and sends them to the driver whenever
 * the port is open. The setters check a value, store it and call ApplyState, which does nothing
 * more on a closed port. Settings that arrive as a whole DCB, from the dialog, the registry or
 * SetLineSettings, pass through ApplyLineSettings, which takes over only the line fields. For the
 * registry, the settings and port number become a 49-byte record, with a second value for a port
 * above 255.
 */
#include "components/serial/serial_port_win.h"

// The port's line settings (applied at once to an open port, edited in the
// system's dialog) and its record in the registry.

#include <cstring>

#include "components/serial/registry_win.h"
#include "components/core/syserror_win.h"
#include "components/core/sysutils.h"

namespace {

// These texts replace whatever error was raised inside; the system's error code goes to the log
// line only.
const char kSaveError[] = "Error on save config information from registry";
const char kLoadError[] = "Error on load config information from registry";

// The value beside the record that holds a port number above 255
// ("ComConfig" -> "ComConfigPort").
std::string LargePortValueName(const std::string& valueName)
{
    return valueName + "Port";
}

} // namespace

// --- line settings ------------------------------------------------------------

void TSerialPort::UpdateFlowControl()
{
    const bool hardware = handshake_ == spHardware;
    const bool xonXoff = handshake_ == spXonXoff;
    dcb_.DCBlength = sizeof(DCB);
    dcb_.fBinary = 1;
    // Parity checking follows the parity setting, so this must run again after each change of
    // Parity.
    dcb_.fParity = dcb_.Parity != NOPARITY;
    dcb_.fOutxCtsFlow = hardware;
    dcb_.fOutxDsrFlow = 0;
    dcb_.fDsrSensitivity = 0;
    dcb_.fDtrControl = DTR_CONTROL_ENABLE;
    dcb_.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb_.fOutX = xonXoff;
    dcb_.fInX = xonXoff;
    // With this set, the driver would stop all reads and writes after a line error until
    // ClearCommError is called.
    dcb_.fAbortOnError = 0;
    // A quarter of the buffer, at least 4 and at most what a WORD holds: 4096 gives 1024, and
    // 1048576 is cut from 262144 to 65535.
    const uint32_t limit = std::min<uint32_t>(std::max<uint32_t>(InputBufferSize, 16) / 4, 0xFFFF);
    dcb_.XonLim = static_cast<WORD>(limit);
    dcb_.XoffLim = static_cast<WORD>(limit);
}

// On a closed port the values just stay in the members. On an open one the driver gets the whole
// DCB and then the timeouts, and a refusal by either is thrown with the system's message.
void TSerialPort::ApplyState()
{
    if (!active_) return;
    UpdateFlowControl();
    if (!driver_.SetState(port_.Get(), dcb_) || !driver_.SetTimeouts(port_.Get(), timeouts_))
        throw Exception(SysErrorMessage(GetLastError()));
}

void TSerialPort::SetBaudRate(uint32_t value)
{
    if (value == 0) throw Exception("Invalid baud rate 0");
    dcb_.BaudRate = value;
    ApplyState();
}

void TSerialPort::SetByteSize(uint8_t value)
{
    if (value < 5 || value > 8) throw Exception("Invalid byte size " + std::to_string(value));
    dcb_.ByteSize = value;
    ApplyState();
}

void TSerialPort::SetParity(TParity value)
{
    if (value > paSpace) throw Exception("Invalid parity " + std::to_string(value));
    dcb_.Parity = value;
    // ApplyState returns early on a closed port, so fParity is brought into step here.
    UpdateFlowControl();
    ApplyState();
}

void TSerialPort::SetStopBits(TStopBits value)
{
    if (value > sbTwo) throw Exception("Invalid stop bits " + std::to_string(value));
    dcb_.StopBits = value;
    ApplyState();
}

void TSerialPort::SetHandshake(TSerialHandshake value)
{
    if (value > spHardware) throw Exception("Invalid handshake " + std::to_string(value));
    handshake_ = value;
    UpdateFlowControl();
    ApplyState();
}

TSerialLineSettings TSerialPort::LineSettings() const
{
    return {BaudRate(), ByteSize(), Parity(), StopBits(), Handshake()};
}

// Changes all line settings in one step. Windows refuses some pairs, such as 5 data bits with 2
// stop bits, so going from 8 and 2 to 5 and 1.5 through the single setters could fail halfway on
// an open port.
void TSerialPort::SetLineSettings(const TSerialLineSettings& value)
{
    // Everything is checked before anything changes, because ApplyLineSettings would silently skip
    // a bad value instead of reporting it.
    if (value.BaudRate == 0) throw Exception("Invalid baud rate 0");
    if (value.ByteSize < 5 || value.ByteSize > 8)
        throw Exception("Invalid byte size " + std::to_string(value.ByteSize));
    if (value.Parity > paSpace) throw Exception("Invalid parity " + std::to_string(value.Parity));
    if (value.StopBits > sbTwo) throw Exception("Invalid stop bits " + std::to_string(value.StopBits));
    if (value.Handshake > spHardware) throw Exception("Invalid handshake " + std::to_string(value.Handshake));
    DCB dcb = dcb_;
    dcb.BaudRate = value.BaudRate;
    dcb.ByteSize = value.ByteSize;
    dcb.Parity = value.Parity;
    dcb.StopBits = value.StopBits;
    dcb.fOutxCtsFlow = value.Handshake == spHardware;
    // The handshake travels as DCB flags, which ApplyLineSettings turns back into handshake_. RTS
    // must be set as well: a handshake value left from the old settings would by itself be read as
    // hardware flow control.
    dcb.fRtsControl = value.Handshake == spHardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutX = dcb.fInX = value.Handshake == spXonXoff;
    ApplyLineSettings(dcb);
    ApplyState();
}

void TSerialPort::SetTimeouts(const COMMTIMEOUTS& value)
{
    timeouts_ = value;
    ApplyState();
}

void TSerialPort::SetReadTimeout(uint32_t ms)
{
    // Windows adds this constant to the multiplier times the bytes asked for: 500 ms with a
    // multiplier of 10 gives a 20-byte read 700 ms.
    timeouts_.ReadTotalTimeoutConstant = ms;
    ApplyState();
}

void TSerialPort::SetWriteTimeout(uint32_t ms)
{
    timeouts_.WriteTotalTimeoutConstant = ms;
    ApplyState();
}

// Takes baud rate, data bits, parity, stop bits and flow control from a DCB
// that came from outside (the settings dialog, the registry); values out of
// range leave the setting as it was. Everything else stays the component's.
void TSerialPort::ApplyLineSettings(const DCB& dcb)
{
    if (dcb.BaudRate != 0) dcb_.BaudRate = dcb.BaudRate;
    if (dcb.ByteSize >= 5 && dcb.ByteSize <= 8) dcb_.ByteSize = dcb.ByteSize;
    if (dcb.Parity <= SPACEPARITY) dcb_.Parity = dcb.Parity;
    if (dcb.StopBits <= TWOSTOPBITS) dcb_.StopBits = dcb.StopBits;
    // Hardware flow control wins when the DCB asks for both kinds, since handshake_ holds only
    // one.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        handshake_ = spHardware;
    else if (dcb.fOutX || dcb.fInX)
        handshake_ = spXonXoff;
    else
        handshake_ = spNone;
    UpdateFlowControl();
}

bool TSerialPort::ConfigDialog()
{
    // Brings the flags up to date first, so that the dialog starts from the current handshake.
    UpdateFlowControl();
    COMMCONFIG config{};
    config.dwSize = sizeof config;
    config.wVersion = 1;
    config.dwProviderSubType = PST_RS232;
    config.dcb = dcb_;
    // False covers a cancelled dialog as well as a failed one; the settings are untouched in both
    // cases.
    if (!CommConfigDialogA(PortName().c_str(), GetForegroundWindow(), &config)) return false;
    ApplyLineSettings(config.dcb);
    ApplyState();
    return true;
}

// --- registry -------------------------------------------------------------------

TComConfigRecord TSerialPort::ConfigRecord() const
{
    TComConfigRecord record;
    SetComConfigPortNumber(record, portNumber_);
    DCB dcb = dcb_;
    dcb.DCBlength = sizeof(DCB);
    // The copy relies on the DCB being exactly the 28 bytes of the record's field, and the
    // timeouts below on being 20.
    std::memcpy(record.Dcb.data(), &dcb, sizeof dcb);
    std::memcpy(record.Timeouts.data(), &timeouts_, sizeof timeouts_);
    return record;
}

void TSerialPort::ApplyConfigRecord(const TComConfigRecord& record)
{
    DCB dcb{};
    std::memcpy(&dcb, record.Dcb.data(), sizeof dcb);
    ApplyLineSettings(dcb);
    std::memcpy(&timeouts_, record.Timeouts.data(), sizeof timeouts_);
    ApplyState();
    const int port = ComConfigPortNumber(record);
    // Port 0 means that none was stored, so the current number stays. It is set last, so an error
    // from ApplyState leaves it unchanged too.
    if (port != 0) SetPortNumber(port);
}

void TSerialPort::SaveToRegistry(HKEY root, const std::string& key, const std::string& valueName)
{
    // Declared outside the try block so that the handler can still read its last error.
    TRegistry reg(root);
    try {
        if (!reg.OpenKey(key, true)) throw Exception(kSaveError);
        const TComConfigRecord record = ConfigRecord();
        const auto bytes = EncodeComConfig(record);
        reg.WriteBinaryData(valueName, bytes.data(), static_cast<int>(bytes.size()));
        // A port above 255 is stored whole beside the record; otherwise an
        // older whole number must not linger.
        const std::string large = LargePortValueName(valueName);
        // Ports 300 and 44 both store byte 44. If 44 were saved over 300 and the whole number
        // stayed, the two would agree and the next load would give 300.
        if (record.LargePortNumber != 0)
            reg.WriteInteger(large, static_cast<int32_t>(record.LargePortNumber));
        else if (reg.ValueExists(large))
            reg.DeleteValue(large);
        reg.CloseKey();
    } catch (...) {
        LogLine(dlSimple, FatalLine(static_cast<DWORD>(reg.LastError()), kFatalSave, kSaveError));
        throw Exception(kSaveError);
    }
    LogLine(dlDetail, "Configuration was saved");
}

void TSerialPort::LoadFromRegistry(HKEY root, const std::string& key, const std::string& valueName)
{
    // Lives outside the registry block, so the key is done with before the record is applied, and
    // an error from applying it reaches the caller as it is, not as a load error.
    std::optional<TComConfigRecord> record;
    {
        TRegistry reg(root);
        try {
            if (!reg.OpenKey(key, true)) throw Exception(kLoadError);
            // The size is checked before reading because the buffer holds exactly one record. Any
            // other size leaves record empty, and the load ends without an error or a change.
            if (reg.GetDataSize(valueName) == static_cast<int>(kComConfigSize)) {
                uint8_t bytes[kComConfigSize];
                const int got = reg.ReadBinaryData(valueName, bytes, sizeof bytes);
                // A read that returns any count but 49 yields no record.
                record = DecodeComConfig(bytes, static_cast<size_t>(got));
                const std::string large = LargePortValueName(valueName);
                // Anything but a number there is not ours: the record's byte holds.
                if (record && reg.GetDataType(large) == REG_DWORD)
                    record->LargePortNumber = static_cast<uint32_t>(reg.ReadInteger(large));
            }
            reg.CloseKey();
        } catch (...) {
            LogLine(dlSimple, FatalLine(static_cast<DWORD>(reg.LastError()), kFatalLoad, kLoadError));
            throw Exception(kLoadError);
        }
    }
    if (!record) return;
    ApplyConfigRecord(*record);
    LogLine(dlDetail, "Configuration was loaded");
}
