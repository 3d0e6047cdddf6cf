#pragma once
// Telnet (RFC 854, 855) with the COM port option (RFC 2217) on a
// connection to a device server, as one state machine fed byte by byte:
// a command or subnegotiation split across two reads is no special case.
//
// What goes out first (Opening): WILL and DO BINARY, so that every byte of
// the device passes as it is; DO and WILL SUPPRESS-GO-AHEAD; WILL
// COM-PORT-OPTION. Once the server answers DO COM-PORT-OPTION, the line
// settings follow as five subnegotiations (SET-BAUDRATE, SET-DATASIZE,
// SET-PARITY, SET-STOPSIZE, SET-CONTROL); the server's answers to them are
// noted. A server that answers DONT COM-PORT-OPTION takes no line
// settings: it is used as it is (ComPort() == Refused).
//
// Every other option is refused politely: DO X gets WONT X, WILL X gets
// DONT X. An option's state changes only on news, so two sides never
// answer each other for ever (the loop RFC 854 warns of). Received data
// comes out with IAC IAC made one 0xFF; data sent goes with 0xFF doubled
// (Encode). Until BINARY is agreed for a direction, Telnet's CR NUL stands
// for a lone CR.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "components/net/com_line_settings.h"

namespace telnet {
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kNop = 241;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kIac = 255;

inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kComPortOption = 44;

// COM-PORT-OPTION commands, client to server; the server's answers add
// kServerReply.
inline constexpr uint8_t kSetBaudRate = 1;
inline constexpr uint8_t kSetDataSize = 2;
inline constexpr uint8_t kSetParity = 3;
inline constexpr uint8_t kSetStopSize = 4;
inline constexpr uint8_t kSetControl = 5;
inline constexpr uint8_t kServerReply = 100;

// SET-CONTROL codes of the line's break, DTR and RTS.
inline constexpr uint8_t kControlBreakOn = 5;
inline constexpr uint8_t kControlBreakOff = 6;
inline constexpr uint8_t kControlDtrOn = 8;
inline constexpr uint8_t kControlDtrOff = 9;
inline constexpr uint8_t kControlRtsOn = 11;
inline constexpr uint8_t kControlRtsOff = 12;
} // namespace telnet

class TTelnetCodec {
public:
    enum class TComPort : uint8_t { Asked, Accepted, Refused };

    // line: what the server's serial line is set to once it takes the COM
    // port option.
    explicit TTelnetCodec(const TComLineSettings& line);

    // The negotiation that opens the connection.
    std::string Opening();

    // Received bytes: the device's data is appended to data, what must be
    // sent back (answers, the line settings) to reply.
    void Receive(const uint8_t* bytes, size_t count, std::vector<uint8_t>& data, std::string& reply);

    // Data for the device as it goes on the connection: 0xFF doubled, and
    // a lone CR as CR NUL while we do not send BINARY.
    std::string Encode(const uint8_t* bytes, size_t count) const;

    TComPort ComPort() const { return comPort_; }

    // SET-CONTROL with code (kControl...), as it goes on the connection.
    static std::string SetControl(uint8_t code);
    // The line settings that the server confirmed, each member as it
    // answered; Confirmed() once all five answers have come.
    const TComLineSettings& ServerLine() const { return serverLine_; }
    bool Confirmed() const { return answers_ == kAllAnswers; }

    // The line is ready for the device's data: the server has answered the
    // COM port option (refused it, or taken it and confirmed all five line
    // settings) and both directions of BINARY are settled (agreed or
    // refused), so a lone CR goes as it is.
    bool Settled() const
    {
        const bool line = comPort_ == TComPort::Refused || (comPort_ == TComPort::Accepted && Confirmed());
        return line && us_[kBinaryOption] != TOption::WantYes && him_[kBinaryOption] != TOption::WantYes;
    }

    // Whether an option is in effect on our side (we do it) or the server's.
    bool WeDo(uint8_t option) const { return us_[option] == TOption::Yes; }
    bool ServerDoes(uint8_t option) const { return him_[option] == TOption::Yes; }

    // The most bytes of one subnegotiation that are kept; the rest is
    // dropped (a server's option data is a few bytes).
    static constexpr size_t kMaxSubnegotiation = 64;

private:
    enum class TState : uint8_t { Data, DataCr, Iac, Will, Wont, Do, Dont, Sb, SbIac };
    enum class TOption : uint8_t { No, WantYes, Yes };
    static constexpr unsigned kAllAnswers = 0x1F;
    static constexpr uint8_t kBinaryOption = telnet::kBinary;

    void Command(TState state, uint8_t option, std::string& reply);
    void Subnegotiation(std::string& reply);
    void SendLineSettings(std::string& reply);
    static void Send(std::string& reply, uint8_t verb, uint8_t option);

    TComLineSettings line_;
    TComLineSettings serverLine_;
    unsigned answers_ = 0;
    TComPort comPort_ = TComPort::Asked;
    TState state_ = TState::Data;
    std::vector<uint8_t> sb_;
    TOption us_[256]{};
    TOption him_[256]{};
};
