/*
 * Runs the Telnet side of a connection as a state machine and does no input or output itself: the
 * strings it returns or appends to reply are for the caller to send. Opening asks for the options,
 * then Receive takes each incoming byte, adds device data to data, and passes option verbs to
 * Command and finished subnegotiations to Subnegotiation. The states in us_ and him_ tie the parts
 * together: Command changes them, and both Receive and Encode read the BINARY entries to decide
 * how a CR is treated. Encode's output for the same bytes can therefore change once Receive has
 * read an answer.
 */
#include "components/net/telnet_codec.h"

using namespace telnet;

namespace {

constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
constexpr uint8_t kNul = 0;

// What we do ourselves when asked, and what we let the server do.
bool WeTake(uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

// COM-PORT-OPTION is missing here on purpose of the roles: we offer it with WILL, and a WILL for
// it from the server gets DONT.
bool ServerMay(uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead;
}

// Values inside a subnegotiation need this as much as data does. A baud rate of 65280 is 00 00 FF
// 00 and goes out as 00 00 FF FF 00; undoubled, the FF would be read as the start of a command.
void PutEscaped(std::string& out, uint8_t byte)
{
    out += static_cast<char>(byte);
    if (byte == kIac) out += static_cast<char>(kIac);
}

} // namespace

TTelnetCodec::TTelnetCodec(const TComLineSettings& line) : line_(line) {}

void TTelnetCodec::Send(std::string& reply, uint8_t verb, uint8_t option)
{
    reply += static_cast<char>(kIac);
    reply += static_cast<char>(verb);
    reply += static_cast<char>(option);
}

// WantYes marks a question as still open, so that Command takes the answer without replying to it.
// Options no longer at No are skipped: a second call before any answer returns an empty string.
// The first call gives five commands of three bytes, 15 in all.
std::string TTelnetCodec::Opening()
{
    std::string out;
    for (const uint8_t option : {kBinary, kSuppressGoAhead, kComPortOption}) {
        if (us_[option] != TOption::No) continue;
        us_[option] = TOption::WantYes;
        Send(out, kWill, option);
    }
    for (const uint8_t option : {kBinary, kSuppressGoAhead}) {
        if (him_[option] != TOption::No) continue;
        him_[option] = TOption::WantYes;
        Send(out, kDo, option);
    }
    return out;
}

void TTelnetCodec::Receive(const uint8_t* bytes, size_t count, std::vector<uint8_t>& data, std::string& reply)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (state_) {
        case TState::DataCr:
            // The CR itself was already handed over, so only a NUL is swallowed here. Any other
            // byte is read as usual: CR LF yields both bytes, and CR CR NUL yields two CRs.
            state_ = TState::Data;
            // CR NUL is a lone CR while the server does not send BINARY.
            if (b == kNul) break;
            [[fallthrough]];
        case TState::Data:
            if (b == kIac) {
                state_ = TState::Iac;
            } else {
                data.push_back(b);
                if (b == kCr && him_[kBinary] != TOption::Yes) state_ = TState::DataCr;
            }
            break;
        case TState::Iac:
            switch (b) {
            case kIac:
                data.push_back(b);
                state_ = TState::Data;
                break;
            case kWill: state_ = TState::Will; break;
            case kWont: state_ = TState::Wont; break;
            case kDo: state_ = TState::Do; break;
            case kDont: state_ = TState::Dont; break;
            case kSb:
                // Subnegotiation leaves sb_ filled, so it is emptied here before the next one is
                // collected.
                sb_.clear();
                state_ = TState::Sb;
                break;
            default:
                // NOP, data mark, break, go ahead and the rest carry
                // nothing for a device's data.
                state_ = TState::Data;
                break;
            }
            break;
        case TState::Will:
        case TState::Wont:
        case TState::Do:
        case TState::Dont:
            Command(state_, b, reply);
            state_ = TState::Data;
            break;
        case TState::Sb:
            // Past the limit bytes are dropped but the search for IAC SE goes on, so an overlong
            // subnegotiation never spills into the device's data.
            if (b == kIac)
                state_ = TState::SbIac;
            else if (sb_.size() < kMaxSubnegotiation)
                sb_.push_back(b);
            break;
        case TState::SbIac:
            if (b == kIac) {
                if (sb_.size() < kMaxSubnegotiation) sb_.push_back(b);
                state_ = TState::Sb;
            } else if (b == kSe) {
                Subnegotiation(reply);
                state_ = TState::Data;
            } else {
                // A command inside a subnegotiation ends it (as if IAC SE
                // had come): the command is read as one.
                Subnegotiation(reply);
                state_ = TState::Iac;
                // Stepping back makes the loop read this byte again, now as the verb after IAC. If
                // the IAC ended the previous read, i is 0 here; the unsigned wrap is undone by the
                // loop's ++i.
                --i;
            }
            break;
        }
    }
}

// A reply goes out only when the other side brings news. DO BINARY after our WILL finds WantYes
// and becomes Yes in silence; the same DO unasked finds No and is answered with WILL first.
void TTelnetCodec::Command(TState verb, uint8_t option, std::string& reply)
{
    TOption& us = us_[option];
    TOption& him = him_[option];
    switch (verb) {
    case TState::Do:
        // A repeated DO ends here, which also keeps the line settings from being sent again.
        if (us == TOption::Yes) break;
        if (us == TOption::No && !WeTake(option)) {
            Send(reply, kWont, option);
            break;
        }
        if (us == TOption::No) Send(reply, kWill, option);
        us = TOption::Yes;
        if (option == kComPortOption) {
            comPort_ = TComPort::Accepted;
            SendLineSettings(reply);
        }
        break;
    case TState::Dont:
        // Tested before us is set to No below, so a DONT counts as a refusal only if the option
        // was asked for or in effect.
        if (option == kComPortOption && us != TOption::No) comPort_ = TComPort::Refused;
        if (us == TOption::Yes) Send(reply, kWont, option);
        us = TOption::No;
        break;
    case TState::Will:
        if (him == TOption::Yes) break;
        if (him == TOption::No && !ServerMay(option)) {
            Send(reply, kDont, option);
            break;
        }
        if (him == TOption::No) Send(reply, kDo, option);
        him = TOption::Yes;
        break;
    case TState::Wont:
        if (him == TOption::Yes) Send(reply, kDont, option);
        him = TOption::No;
        break;
    default: break;
    }
}

std::string TTelnetCodec::SetControl(uint8_t code)
{
    std::string out;
    out += static_cast<char>(kIac);
    out += static_cast<char>(kSb);
    out += static_cast<char>(kComPortOption);
    out += static_cast<char>(kSetControl);
    PutEscaped(out, code);
    out += static_cast<char>(kIac);
    out += static_cast<char>(kSe);
    return out;
}

// With no byte doubled this is 38 bytes: 10 for the baud rate and 7 for each of the other four.
void TTelnetCodec::SendLineSettings(std::string& reply)
{
    const auto sub = [&reply](uint8_t command, std::initializer_list<uint8_t> values) {
        reply += static_cast<char>(kIac);
        reply += static_cast<char>(kSb);
        reply += static_cast<char>(kComPortOption);
        reply += static_cast<char>(command);
        for (const uint8_t v : values) PutEscaped(reply, v);
        reply += static_cast<char>(kIac);
        reply += static_cast<char>(kSe);
    };
    const uint32_t baud = line_.BaudRate;
    // Most significant byte first, whatever the machine's own order: 19200 is 0x4B00 and goes as
    // 00 00 4B 00.
    sub(kSetBaudRate, {uint8_t(baud >> 24), uint8_t(baud >> 16), uint8_t(baud >> 8), uint8_t(baud)});
    sub(kSetDataSize, {line_.DataSize});
    sub(kSetParity, {static_cast<uint8_t>(line_.Parity)});
    sub(kSetStopSize, {static_cast<uint8_t>(line_.StopSize)});
    sub(kSetControl, {static_cast<uint8_t>(line_.Control)});
}

// sb_ holds the option, the command and then the value. The minimum of three bytes guarantees that
// value[0] exists in every case below.
void TTelnetCodec::Subnegotiation(std::string&)
{
    // Only the COM port option's answers are of interest; the server's
    // line and modem state notices and every other option's data are not.
    if (sb_.size() < 3 || sb_[0] != kComPortOption) return;
    const uint8_t command = sb_[1];
    const uint8_t* value = sb_.data() + 2;
    const size_t size = sb_.size() - 2;
    switch (command) {
    case kServerReply + kSetBaudRate:
        // A short baud rate leaves its bit in answers_ unset, so Confirmed() stays false.
        if (size < 4) return;
        serverLine_.BaudRate =
            uint32_t(value[0]) << 24 | uint32_t(value[1]) << 16 | uint32_t(value[2]) << 8 | value[3];
        // Each setting has its own bit, so a repeated answer replaces the value without counting
        // twice; all five make 0x1F. The value kept is the server's, which may differ from the one
        // asked for.
        answers_ |= 1u << 0;
        break;
    case kServerReply + kSetDataSize:
        serverLine_.DataSize = value[0];
        answers_ |= 1u << 1;
        break;
    case kServerReply + kSetParity:
        serverLine_.Parity = static_cast<TComParityCode>(value[0]);
        answers_ |= 1u << 2;
        break;
    case kServerReply + kSetStopSize:
        serverLine_.StopSize = static_cast<TComStopCode>(value[0]);
        answers_ |= 1u << 3;
        break;
    case kServerReply + kSetControl:
        // SET-CONTROL also answers questions of DTR, RTS and break; only
        // the flow control codes count.
        if (value[0] >= 1 && value[0] <= 3) {
            serverLine_.Control = static_cast<TComFlowCode>(value[0]);
            answers_ |= 1u << 4;
        }
        break;
    default: break;
    }
}

// BINARY still at WantYes counts as not agreed. Until it is, R FF CR becomes R FF FF CR NUL. A CR
// at the end of bytes also gets its NUL, as the next byte is unknown, so a CR LF pair has to come
// in one call to stay a pair.
std::string TTelnetCodec::Encode(const uint8_t* bytes, size_t count) const
{
    std::string out;
    // Room for one extra byte in eight plus four, 22 for 16 bytes; it is only a guess, and the
    // string grows when more are doubled.
    out.reserve(count + count / 8 + 4);
    const bool binary = us_[kBinary] == TOption::Yes;
    for (size_t i = 0; i < count; ++i) {
        PutEscaped(out, bytes[i]);
        if (!binary && bytes[i] == kCr && (i + 1 == count || bytes[i + 1] != kLf))
            out += static_cast<char>(kNul);
    }
    return out;
}
