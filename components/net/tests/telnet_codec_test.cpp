// The Telnet codec with the COM port option, on tables of byte streams: each
// stream is fed whole, byte by byte and cut at every point, and must give
// the same data, answers and state each way.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "components/net/com_line_settings.h"
#include "components/net/telnet_codec.h"

namespace {

using namespace telnet;

// Byte strings written as lists: S({kIac, kDo, kEcho}) + "abc".
std::string S(std::initializer_list<uint8_t> bytes)
{
    // The range constructor keeps zero bytes, so S({0x00}) is a string of length one; a C string
    // literal would end there.
    return std::string(bytes.begin(), bytes.end());
}

// Builds one whole COM port subnegotiation: IAC SB, the option, the command, the values, IAC SE.
// Callers pass values undoubled, as the doubling happens here; the command goes out as given.
std::string Sb(uint8_t command, std::initializer_list<uint8_t> values)
{
    std::string out = S({kIac, kSb, kComPortOption, command});
    for (const uint8_t v : values) {
        out += static_cast<char>(v);
        // A lone 0xFF among the values would read as the start of a command. Sb(107, {0xFF})
        // therefore carries FF FF before the closing IAC SE, eight bytes in all.
        if (v == kIac) out += static_cast<char>(kIac);
    }
    return out + S({kIac, kSe});
}

// 19200 7E1 with RTS/CTS.
const TComLineSettings kLine{19200, 7, TComParityCode::Even, TComStopCode::One, TComFlowCode::Hardware};

// The requests the codec is expected to send for a line, in the exact order it sends them: baud
// rate, data size, parity, stop size, control. Replies are compared as whole strings, so a change
// of order in the codec fails the tests even when the settings are right.
std::string LineSettingsFor(const TComLineSettings& line)
{
    const uint32_t b = line.BaudRate;
    // The baud rate goes most significant byte first: 19200 is 0x4B00 and gives 0, 0, 0x4B, 0.
    return Sb(kSetBaudRate, {uint8_t(b >> 24), uint8_t(b >> 16), uint8_t(b >> 8), uint8_t(b)}) +
           Sb(kSetDataSize, {line.DataSize}) + Sb(kSetParity, {uint8_t(line.Parity)}) +
           Sb(kSetStopSize, {uint8_t(line.StopSize)}) + Sb(kSetControl, {uint8_t(line.Control)});
}

// What a feed leaves behind, gathered over all its pieces, so that feeds cut differently can be
// compared field by field.
struct Outcome {
    std::string data;
    // Answers to the stream alone: the bytes that Opening returns are not in here.
    std::string reply;
    TTelnetCodec::TComPort comPort;
    bool serverBinary;
};

// Feeds stream in the pieces that cuts names (offsets), after Opening.
Outcome Feed(const std::string& stream, const std::vector<size_t>& cuts, const TComLineSettings& line = kLine)
{
    // Each feed gets a fresh codec, so no half-read command or agreed option carries over from
    // another cut. Opening must come before the stream: the DO and WILL in the tables are meant as
    // answers to our asks, which is why agreeing to them expects an empty reply.
    TTelnetCodec codec(line);
    codec.Opening();
    std::vector<uint8_t> data;
    std::string reply;
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    // The end of the stream is the last cut, so the tail is fed too. With no cuts this is the one
    // piece: the whole stream.
    ends.push_back(stream.size());
    // Cuts must ascend and stay within the stream; otherwise to - from, being unsigned, would wrap
    // to a huge length.
    for (const size_t to : ends) {
        // Receive adds to data and reply rather than replacing them, and the codec itself
        // remembers a command cut in two: an IAC that ends one piece is completed by the first
        // byte of the next.
        codec.Receive(reinterpret_cast<const uint8_t*>(stream.data()) + from, to - from, data, reply);
        from = to;
    }
    return {std::string(data.begin(), data.end()), reply, codec.ComPort(), codec.ServerDoes(kBinary)};
}

TEST(TelnetCodec, OpensByAskingForBinarySuppressGoAheadAndTheComPortOption)
{
    TTelnetCodec codec(kLine);
    EXPECT_EQ(codec.Opening(), S({kIac, kWill, kBinary, kIac, kWill, kSuppressGoAhead, kIac, kWill,
                                  kComPortOption, kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead}));
    // Asked once: nothing is asked again.
    EXPECT_EQ(codec.Opening(), "");
    // The second Opening leaves the state alone too: it stays Asked until the server answers DO or
    // DONT for the option.
    EXPECT_EQ(codec.ComPort(), TTelnetCodec::TComPort::Asked);
}

TEST(TelnetCodec, StreamsGiveTheDeviceDataTheAnswersAndTheState)
{
    using P = TTelnetCodec::TComPort;
    // BINARY is agreed for each direction separately: DO answers our WILL and covers what we send,
    // WILL answers our DO and covers what the server sends.
    const std::string agreeBinary = S({kIac, kDo, kBinary, kIac, kWill, kBinary});
    const struct {
        const char* what;
        std::string stream;
        std::string data;
        std::string reply;
        P comPort;
        // The server's direction only. DONT BINARY stops ours and leaves this true, while WONT
        // BINARY from the server makes it false.
        bool serverBinary;
    } cases[] = {
        {"plain data", "12345\r\n", "12345\r\n", "", P::Asked, false},
        {"IAC IAC is one 0xFF", agreeBinary + S({0x41, kIac, kIac, 0x42, kIac, kIac, kIac, kIac}),
         S({0x41, 0xFF, 0x42, 0xFF, 0xFF}), "", P::Asked, true},
        {"our own asks agreed: no answer",
         agreeBinary + S({kIac, kDo, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead}), "", "", P::Asked,
         true},
        {"other options refused politely",
         S({kIac, kDo, kEcho, kIac, kWill, kEcho, kIac, kDo, 24, kIac, kWill, 31}) + "x", "x",
         S({kIac, kWont, kEcho, kIac, kDont, kEcho, kIac, kWont, 24, kIac, kDont, 31}), P::Asked, false},
        {"DONT and WONT of what is off: no answer", S({kIac, kDont, kEcho, kIac, kWont, kEcho}), "", "",
         P::Asked, false},
        {"the server stops BINARY: agreed once",
         agreeBinary + S({kIac, kWont, kBinary, kIac, kWont, kBinary}), "", S({kIac, kDont, kBinary}),
         P::Asked, false},
        {"we are told to stop BINARY", agreeBinary + S({kIac, kDont, kBinary}), "", S({kIac, kWont, kBinary}),
         P::Asked, true},
        {"COM port option taken: the line settings follow", S({kIac, kDo, kComPortOption}) + "ok", "ok",
         LineSettingsFor(kLine), P::Accepted, false},
        {"COM port option refused", S({kIac, kDont, kComPortOption}) + "ok", "ok", "", P::Refused, false},
        {"COM port option asked by the server first, taken once",
         S({kIac, kDo, kComPortOption, kIac, kDo, kComPortOption}), "", LineSettingsFor(kLine), P::Accepted,
         false},
        {"the server's answers and notices are no data",
         S({kIac, kDo, kComPortOption}) + Sb(101, {0, 0, 0x4B, 0}) + Sb(102, {7}) + "a" + Sb(106, {0x60}) +
             Sb(107, {0xFF}) + "b",
         "ab", LineSettingsFor(kLine), P::Accepted, false},
        {"another option's subnegotiation is skipped, IAC IAC inside too",
         "a" + S({kIac, kSb, 24, 1, kIac, kIac, 7, kIac, kSe}) + "b", "ab", "", P::Asked, false},
        {"a command inside a subnegotiation ends it", S({kIac, kSb, 24, 1, 2, kIac, kDo, kEcho}) + "z", "z",
         S({kIac, kWont, kEcho}), P::Asked, false},
        {"a subnegotiation longer than kept is dropped whole",
         S({kIac, kSb, kComPortOption, 106}) + std::string(500, 'x') + S({kIac, kSe}) + "after", "after", "",
         P::Asked, false},
        {"NOP, go ahead and data mark carry nothing", S({'a', kIac, kNop, 'b', kIac, 249, 'c', kIac, 242}),
         "abc", "", P::Asked, false},
        {"CR NUL is a lone CR until the server sends BINARY",
         std::string("a\r\0b\r\nc", 7) + agreeBinary + std::string("d\r\0e", 4),
         std::string("a\rb\r\ncd\r\0e", 10), "", P::Asked, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole feed is checked against the table first, so a wrong expectation shows here,
        // before the cuts are tried.
        const Outcome whole = Feed(c.stream, {});
        EXPECT_EQ(whole.data, c.data);
        EXPECT_EQ(whole.reply, c.reply);
        EXPECT_EQ(whole.comPort, c.comPort);
        EXPECT_EQ(whole.serverBinary, c.serverBinary);
        // Cut anywhere, once and at every byte: the same.
        std::vector<size_t> every;
        // Cuts run from 1 to size - 1, so neither piece is empty: the seven bytes of "12345\r\n"
        // are cut at 1 to 6. The same loop collects the offsets in ascending order, as Feed needs
        // them.
        for (size_t cut = 1; cut < c.stream.size(); ++cut) {
            every.push_back(cut);
            const Outcome split = Feed(c.stream, {cut});
            // An ASSERT ends the test at the first bad cut, instead of repeating the same failure
            // for hundreds of offsets in the long stream.
            ASSERT_EQ(split.data, c.data) << "cut at " << cut;
            ASSERT_EQ(split.reply, c.reply) << "cut at " << cut;
            ASSERT_EQ(split.comPort, c.comPort) << "cut at " << cut;
        }
        // With every offset as a cut, each Receive gets a single byte.
        const Outcome bytes = Feed(c.stream, every);
        EXPECT_EQ(bytes.data, c.data);
        EXPECT_EQ(bytes.reply, c.reply);
        EXPECT_EQ(bytes.comPort, c.comPort);
    }
}

TEST(TelnetCodec, LineSettingsDoubleIacInsideTheirValues)
{
    // 0x00FFFF00 = 16776960: two 0xFF bytes in the baud rate.
    const TComLineSettings line{0x00FFFF00, 8, TComParityCode::None, TComStopCode::Two, TComFlowCode::None};
    const Outcome out = Feed(S({kIac, kDo, kComPortOption}), {}, line);
    // Twelve bytes are the baud rate request alone: four of header, the four value bytes grown to
    // six by the two doubled 0xFF, and two of IAC SE. They are written out by hand so that the
    // doubling is not checked against Sb's own.
    EXPECT_EQ(out.reply.substr(0, 12),
              S({kIac, kSb, kComPortOption, kSetBaudRate, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, kIac, kSe}));
    EXPECT_EQ(out.reply.substr(12),
              Sb(kSetDataSize, {8}) + Sb(kSetParity, {1}) + Sb(kSetStopSize, {2}) + Sb(kSetControl, {1}));
}

TEST(TelnetCodec, NotesTheLineSettingsTheServerConfirms)
{
    // Feed gives back no codec, and Confirmed and ServerLine must be asked of the codec itself
    // between two receives, so this test drives it directly.
    TTelnetCodec codec(kLine);
    codec.Opening();
    std::vector<uint8_t> data;
    std::string reply;
    // The answers repeat kLine's values: 0x4B00 is 19200, then 7 data bits, 3 for even parity and
    // 1 for one stop bit.
    const std::string answers = S({kIac, kDo, kComPortOption}) + Sb(101, {0, 0, 0x4B, 0}) + Sb(102, {7}) +
                                Sb(103, {3}) + Sb(104, {1});
    codec.Receive(reinterpret_cast<const uint8_t*>(answers.data()), answers.size(), data, reply);
    EXPECT_FALSE(codec.Confirmed()); // SET-CONTROL not answered yet
    // SET-CONTROL answers of DTR or RTS do not count as the flow control's.
    const std::string control = Sb(105, {8}) + Sb(105, {3});
    // Both control answers come in one call; the 3 is the one that matches kLine's hardware flow
    // control and completes the five.
    codec.Receive(reinterpret_cast<const uint8_t*>(control.data()), control.size(), data, reply);
    EXPECT_TRUE(codec.Confirmed());
    EXPECT_EQ(codec.ServerLine(), kLine);
    EXPECT_TRUE(data.empty());
}

// The link opens for the program only once the line is ready: the COM port
// option answered and the settings confirmed (or the option refused), and
// BINARY settled both ways.
TEST(TelnetCodec, IsSettledOnceTheLineIsSetAndBinaryAgreedOrRefused)
{
    const std::string binary = S({kIac, kDo, kBinary, kIac, kWill, kBinary});
    // A refusal settles a direction just as an agreement does: DONT answers our WILL, WONT answers
    // our DO.
    const std::string noBinary = S({kIac, kDont, kBinary, kIac, kWont, kBinary});
    // The control answer comes last and is seven bytes long: four of header, one value, two of IAC
    // SE. The "four of five" case cuts off exactly those seven, so a change of order or length
    // here must be followed there.
    const std::string answers = Sb(kServerReply + kSetBaudRate, {0, 0, 0x4B, 0}) +
                                Sb(kServerReply + kSetDataSize, {7}) + Sb(kServerReply + kSetParity, {3}) +
                                Sb(kServerReply + kSetStopSize, {1}) + Sb(kServerReply + kSetControl, {3});
    const std::string takes = S({kIac, kDo, kComPortOption});
    const struct {
        const char* what;
        std::string stream;
        bool settled;
    } cases[] = {
        {"nothing yet", "", false},
        {"binary only", binary, false},
        {"option taken, line not confirmed", binary + takes, false},
        {"four of five answers", binary + takes + answers.substr(0, answers.size() - 7), false},
        {"line confirmed, binary not answered", takes + answers, false},
        {"all", binary + takes + answers, true},
        {"binary refused", noBinary + takes + answers, true},
        {"option refused", binary + S({kIac, kDont, kComPortOption}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTelnetCodec codec(kLine);
        codec.Opening();
        std::vector<uint8_t> data;
        std::string reply;
        codec.Receive(reinterpret_cast<const uint8_t*>(c.stream.data()), c.stream.size(), data, reply);
        EXPECT_EQ(codec.Settled(), c.settled);
    }
}

TEST(TelnetCodec, EncodesDataForTheDevice)
{
    const struct {
        const char* what;
        // Fed before Encode, because the server's DO BINARY decides whether a lone CR is still
        // sent as CR NUL.
        std::string server; // what the server said before
        std::string data;
        // Before BINARY, CR LF stays as it is and a CR at the end of the data gets its NUL as
        // well: the six bytes "a\rb\r\n\r" become eight. The length is given because the literal
        // holds NUL bytes.
        std::string wire;
    } cases[] = {
        {"IAC doubled", "", S({1, 0xFF, 2, 0xFF, 0xFF}), S({1, 0xFF, 0xFF, 2, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"lone CR before BINARY", "", "a\rb\r\n\r", std::string("a\r\0b\r\n\r\0", 8)},
        {"CR as it is once we send BINARY", S({kIac, kDo, kBinary}), "a\rb\r", "a\rb\r"},
        {"nothing", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTelnetCodec codec(kLine);
        codec.Opening();
        std::vector<uint8_t> data;
        std::string reply;
        codec.Receive(reinterpret_cast<const uint8_t*>(c.server.data()), c.server.size(), data, reply);
        EXPECT_EQ(codec.Encode(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size()), c.wire);
    }
}

// Whatever bytes are sent, in whatever pieces they arrive, what one side
// encodes the other decodes to the same bytes: with BINARY agreed as they
// are, before it with a lone CR as CR NUL and back.
TEST(TelnetCodec, EncodedDataComesBackIntactInAnyPieces)
{
    // The seed is fixed, so each run makes the same data and pieces, and a failing round named by
    // the trace can be repeated.
    std::mt19937 rng(2217);
    for (const bool binary : {true, false}) {
        for (int round = 0; round < 200; ++round) {
            SCOPED_TRACE("binary " + std::to_string(binary) + ", round " + std::to_string(round));
            // Lengths run from 0 to 299. Empty data gives an empty wire, the receiving loop does
            // not run, and nothing must come out.
            std::string data(rng() % 300, '\0');
            for (char& c : data) {
                // Many 0xFF, CR, LF and NUL among the rest.
                const uint32_t r = rng() % 8;
                // Each of the four special bytes has at least one chance in eight, so pairs such
                // as CR NUL, CR LF and 0xFF 0xFF, where the coding is easiest to get wrong, come
                // up often.
                c = static_cast<char>(r == 0   ? 0xFF
                                      : r == 1 ? '\r'
                                      : r == 2 ? '\n'
                                      : r == 3 ? 0
                                               : rng() & 0xFF);
            }
            TTelnetCodec sender(kLine);
            TTelnetCodec receiver(kLine);
            sender.Opening();
            receiver.Opening();
            std::vector<uint8_t> ignored;
            std::string reply;
            // Both sides must be in the same mode. A receiver in BINARY keeps the NUL after a CR,
            // so a sender still adding it would change the data.
            if (binary) {
                const std::string agree = S({kIac, kDo, kBinary, kIac, kWill, kBinary});
                const auto* a = reinterpret_cast<const uint8_t*>(agree.data());
                sender.Receive(a, agree.size(), ignored, reply);
                receiver.Receive(a, agree.size(), ignored, reply);
            }
            const std::string wire =
                sender.Encode(reinterpret_cast<const uint8_t*>(data.data()), data.size());
            std::vector<uint8_t> got;
            for (size_t at = 0; at < wire.size();) {
                // Pieces are one to seven bytes long, clipped to what is left. At least one byte
                // is taken each time, so the loop ends, and a cut may fall inside a doubled 0xFF
                // or between CR and its NUL.
                const size_t piece = std::min<size_t>(wire.size() - at, 1 + rng() % 7);
                receiver.Receive(reinterpret_cast<const uint8_t*>(wire.data()) + at, piece, got, reply);
                at += piece;
            }
            ASSERT_EQ(std::string(got.begin(), got.end()), data);
        }
    }
}

// A record's DCB with the given baud rate, flag bits, byte size, parity and
// stop bits, as Windows lays it out.
TComConfigRecord RecordWith(uint32_t baud, uint32_t flags, uint8_t byteSize, uint8_t parity, uint8_t stopBits)
{
    TComConfigRecord r;
    // The low byte of DCBlength, the DCB's first field: the structure is 28 bytes long.
    r.Dcb[0] = 28;
    // Copied in the host's byte order, which matches the stored layout on a little-endian machine:
    // 19200 is held as 00 4B 00 00.
    std::memcpy(r.Dcb.data() + 4, &baud, 4);
    std::memcpy(r.Dcb.data() + 8, &flags, 4);
    r.Dcb[18] = byteSize;
    r.Dcb[19] = parity;
    // The DCB counts stop bits as 0 for one, 1 for one and a half and 2 for two, so the number
    // cannot be taken over as a TComStopCode, where one stop bit is 1.
    r.Dcb[20] = stopBits;
    return r;
}

TEST(ComLineSettings, AreReadFromTheStoredRecord)
{
    constexpr uint32_t kBinaryFlag = 1, kCts = 1u << 2, kOutX = 1u << 8, kInX = 1u << 9;
    // RTS control is a two-bit field at bit 12: 1 merely holds the line on, 2 is the handshake.
    // The 19200 case has the first and expects no flow control; the 1200 case has the handshake
    // without CTS and still expects hardware.
    constexpr uint32_t kRtsHandshake = 2u << 12, kRtsEnable = 1u << 12, kDtrEnable = 1u << 4;
    const struct {
        TComConfigRecord record;
        TComLineSettings line;
        const char* text;
    } cases[] = {
        {RecordWith(9600, kBinaryFlag | kCts | kRtsHandshake, 8, 0, 0),
         {9600, 8, TComParityCode::None, TComStopCode::One, TComFlowCode::Hardware},
         "9600 8N1 RTS/CTS"},
        {RecordWith(19200, kBinaryFlag | kDtrEnable | kRtsEnable, 7, 2, 0),
         {19200, 7, TComParityCode::Even, TComStopCode::One, TComFlowCode::None},
         "19200 7E1 no flow control"},
        {RecordWith(115200, kOutX | kInX, 8, 1, 2),
         {115200, 8, TComParityCode::Odd, TComStopCode::Two, TComFlowCode::XonXoff},
         "115200 8O2 XON/XOFF"},
        {RecordWith(300, kInX, 5, 3, 1),
         {300, 5, TComParityCode::Mark, TComStopCode::OneAndHalf, TComFlowCode::XonXoff},
         "300 5M1.5 XON/XOFF"},
        {RecordWith(1200, kRtsHandshake, 6, 4, 0),
         {1200, 6, TComParityCode::Space, TComStopCode::One, TComFlowCode::Hardware},
         "1200 6S1 RTS/CTS"},
        // What a DCB cannot hold gives the defaults.
        {RecordWith(0, 0, 9, 7, 5),
         {9600, 8, TComParityCode::None, TComStopCode::One, TComFlowCode::None},
         "9600 8N1 no flow control"},
        {TComConfigRecord{},
         {9600, 8, TComParityCode::None, TComStopCode::One, TComFlowCode::None},
         "9600 8N1 no flow control"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each field falls back by itself to 9600, 8, none or one when its value is out of range,
        // as with baud 0, size 9, parity 7 and stop bits 5. A default-made record gives the same
        // line.
        const TComLineSettings line = ComLineSettingsFromRecord(c.record);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(ComLineSettingsText(line), c.text);
    }
}

} // namespace
