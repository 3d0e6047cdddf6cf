/*
 * Feeds blocks of bytes to a TDataProcessor under a hand-advanced clock and checks which events
 * come out, in what order and with which bytes. The usual course in the shared fixture is to
 * configure the definitions and open the medium, feed blocks, advance the clock, then compare and
 * empty the recorded lines. Where ConfigureMarkerAndTimeout made the definitions, packet 0 is the
 * one ended by the marker and packet 1 the one ended by silence. Later groups cover full buffers,
 * double-byte characters, failing handlers and handlers that change the detector while it is
 * working. The clock is shared state, so it is reset before a detector is timed against it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "components/core/sysutils.h"
#include "packets/data_processor.h"
#include "packets/marker_and_timeout.h"
#include "tools/testsupport/packets/manual_clock.h"
#include "packets/tests/fixtures.h"
#include "packets/tests/shift_jis.h"

namespace {

const std::string kCrLf = "\r\n";

// A detector set up as the main window sets up dpPacket, attached to a medium
// that has been opened, with every event recorded as a line of text.
class DetectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manual_clock::Reset();
        dp.OnDataPacket = [this](TObject* sender, TDataPacket* packet) {
            EXPECT_EQ(sender, &dp);
            events.push_back("packet " + std::to_string(packet->Index()) + " " + packet->PacketData());
            // The line is recorded before the hook runs, so a hook that throws still leaves its
            // packet in events. The failure tests rely on this to count deliveries.
            if (onPacket) onPacket(packet);
        };
        dp.OnTimeout = [this](TObject* sender) {
            EXPECT_EQ(sender, &dp);
            events.push_back("timeout");
            if (onTimeout) onTimeout();
        };
    }

    // The definitions must exist before the medium opens, because opening is what takes them out
    // of idle. Tests that set a log or a next processor do so before or after this call, but a log
    // set before it also records the opening.
    void ConfigureLikeMainWindow(const std::string& marker)
    {
        ConfigureMarkerAndTimeout(dp, marker);
        // Cut to 32 bits so that the medium's time is on the same scale as the arrival times the
        // tests compute.
        medium.Now = [] { return static_cast<uint32_t>(manual_clock::Now()); };
        dp.AttachMedium(&medium);
        medium.Open();
    }

    // Expects that nobody claims the block, so a test whose next processor sets handled has to
    // call ProcessData itself. When ProcessData throws, the check is skipped and the exception
    // reaches the test.
    void Feed(const std::string& block)
    {
        bool handled = false;
        dp.ProcessData(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size()),
                       handled);
        EXPECT_FALSE(handled);
    }

    // The events recorded so far, emptied.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    using Events = std::vector<std::string>;

    // Declared before dp, so it is destroyed after it: the detector can still detach from a living
    // medium.
    FakeMedium medium;
    TDataProcessor dp;
    std::vector<std::string> events;
    std::function<void(TDataPacket*)> onPacket;
    std::function<void()> onTimeout;
};

TEST_F(DetectorTest, MarkerPacketThenTimeoutFiveSecondsLater)
{
    ConfigureLikeMainWindow(kCrLf);
    // The marker completes packet 0 and also starts packet 1 over. No definition holds bytes when
    // the timer expires, which is why the silence is reported as a timeout event and not as a
    // packet.
    Feed("4142" + kCrLf);
    EXPECT_EQ(Take(), Events{"packet 0 4142\r\n"});
    manual_clock::Advance(4999);
    EXPECT_EQ(Take(), Events{});
    manual_clock::Advance(1);
    EXPECT_EQ(Take(), Events{"timeout"});
    manual_clock::Advance(60000); // one-shot
    EXPECT_EQ(Take(), Events{});
}

TEST_F(DetectorTest, WithoutMarkerTheTimeoutDefinitionReportsAndNoTimeoutEvent)
{
    ConfigureLikeMainWindow(kCrLf);
    // Here packet 1 still holds bytes at expiry, so its packet takes the place of the timeout
    // event.
    Feed("4142");
    manual_clock::Advance(4999);
    EXPECT_EQ(Take(), Events{});
    manual_clock::Advance(1);
    EXPECT_EQ(Take(), Events{"packet 1 4142"});
    manual_clock::Advance(60000);
    EXPECT_EQ(Take(), Events{});
}

TEST_F(DetectorTest, EveryBlockRestartsTheTimeout)
{
    ConfigureLikeMainWindow(kCrLf);
    Feed("41");
    manual_clock::Advance(3000);
    // Moves the due time from 5000 to 8000: the 4999 ms that follow end at 7999, still silent, and
    // one more makes the packet due.
    Feed("42");
    manual_clock::Advance(4999);
    EXPECT_EQ(Take(), Events{});
    manual_clock::Advance(1);
    EXPECT_EQ(Take(), Events{"packet 1 4142"});
}

// Blocks that waited in the medium's queue (a box was open): the silence is
// counted from when each arrived, not from when it is handed over.
TEST_F(DetectorTest, SilenceCountsFromTheArrivalOfBlocksThatWaited)
{
    ConfigureLikeMainWindow(kCrLf);
    // Moves the clock far enough on that subtracting up to 9000 ms gives a time that lies in the
    // past without wrapping.
    manual_clock::Advance(100000);
    const auto arrivedAgo = [](uint32_t ms) { return static_cast<uint32_t>(manual_clock::Now()) - ms; };
    // The timeout is 5000 ms. With blocks 9000 and 3000 ms old, the first fell due 4000 ms ago,
    // before the second arrived, so it is reported alone during the hand-over and the second is
    // due 5000 - 3000 = 2000 ms later. With 6000 and 3000 the gap is only 3000, so both bytes stay
    // together and the later arrival sets the due time.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, uint32_t>> blocks; // bytes, how long ago they arrived
        uint64_t wait;                                        // after the hand-over
        Events before;                                        // before the wait ends
        Events after;
    } cases[] = {
        {"one block that waited 3 s is due 2 s after", {{"41", 3000}}, 2000, {}, {"packet 1 41"}},
        {"a block that waited longer than the timeout is due at once",
         {{"41", 7000}},
         1,
         {},
         {"packet 1 41"}},
        {"a silence of the timeout between two blocks cuts before the second",
         {{"41", 9000}, {"42", 3000}},
         2000,
         {"packet 1 41"},
         {"packet 1 42"}},
        {"a shorter gap keeps them one packet", {{"41", 6000}, {"42", 3000}}, 2000, {}, {"packet 1 4142"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [bytes, ago] : c.blocks) {
            medium.Arrival = arrivedAgo(ago);
            Feed(bytes);
        }
        medium.Arrival.reset();
        EXPECT_EQ(Take(), c.before);
        // For the overdue case the wait is 1, so this advances by 0: even an overdue packet comes
        // from the timer and not from the hand-over itself.
        manual_clock::Advance(c.wait - 1);
        EXPECT_EQ(Take(), Events{});
        manual_clock::Advance(1);
        EXPECT_EQ(Take(), c.after);
        manual_clock::Advance(60000);
        EXPECT_EQ(Take(), Events{});
    }
}

TEST_F(DetectorTest, EmptyMarkerLeavesEveryPacketToTheTimeout)
{
    ConfigureLikeMainWindow("");
    // With no marker set, CR LF is ordinary data and stays in the middle of the packet.
    Feed("12" + kCrLf + "34");
    EXPECT_EQ(Take(), Events{});
    manual_clock::Advance(5000);
    EXPECT_EQ(Take(), Events{"packet 1 12\r\n34"});
}

TEST_F(DetectorTest, TwoPacketsInOneBlockInStreamOrder)
{
    ConfigureLikeMainWindow(kCrLf);
    int callsDuringBlock = 0;
    onPacket = [&](TDataPacket*) { ++callsDuringBlock; };
    Feed("a" + kCrLf + "b" + kCrLf + "c");
    // Counted before the clock moves: packets are reported from inside ProcessData, not queued for
    // later.
    EXPECT_EQ(callsDuringBlock, 2);
    EXPECT_EQ(Take(), (Events{"packet 0 a\r\n", "packet 0 b\r\n"}));
    manual_clock::Advance(5000);
    EXPECT_EQ(Take(), Events{"packet 1 c"});
}

TEST_F(DetectorTest, PacketSplitOverBlocksIsReportedInTheBlockThatCompletesIt)
{
    ConfigureLikeMainWindow(kCrLf);
    // The matching state must survive the end of a block: the CR of the first marker closes the
    // second block and its LF is the whole third one.
    for (const std::string block : {"12", "3\r", "\n", "4", "\r\n"}) Feed(block);
    EXPECT_EQ(Take(), (Events{"packet 0 123\r\n", "packet 0 4\r\n"}));
}

TEST_F(DetectorTest, OrderOfEffectsWhenAByteCompletesAPacket)
{
    TRecordingLog log;
    dp.SetLog(&log);
    ConfigureLikeMainWindow(kCrLf);
    log.Clear();
    // Fetched after the configuration, which is what adds the two definitions.
    TDataPacket* withEnd = dp.DataPackets().Items(0);
    TDataPacket* byTimeout = dp.DataPackets().Items(1);
    onPacket = [&](TDataPacket* packet) {
        EXPECT_EQ(packet, withEnd);
        EXPECT_EQ(byTimeout->DataCount(), 0);     // the others started over first
        EXPECT_EQ(packet->PacketData(), "x\r\n"); // still holding its bytes
        EXPECT_EQ(log.Lines, std::vector<std::string>{"DataProc: DataPacket is detected: Packet with END"});
        EXPECT_EQ(log.Levels.at(0), dlDebug);
    };
    Feed("x\r\ny");
    EXPECT_EQ(Take(), Events{"packet 0 x\r\n"});
    // Both definitions collect the same bytes side by side, so the byte after the packet turns up
    // in each of them.
    EXPECT_EQ(withEnd->PacketData(), "y"); // started over before the next byte
    EXPECT_EQ(byTimeout->PacketData(), "y");

    // The timer stops after each packet and restarts once after the block.
    std::vector<bool> timerRunning;
    // The timer of the previous block is still running when the first packet, "y\r\n", is
    // reported, hence true. It is stopped after that handler returns, so the handler for "z\r\n"
    // sees false, and the end of the block starts it again.
    onPacket = [&](TDataPacket*) { timerRunning.push_back(dp.Timer().Enabled()); };
    Feed("\r\nz\r\n");
    EXPECT_EQ(timerRunning, (std::vector<bool>{true, false}));
    EXPECT_TRUE(dp.Timer().Enabled());
}

TEST_F(DetectorTest, TimeoutReadOnceAtTheStartOfTheBlock)
{
    ConfigureLikeMainWindow(kCrLf);
    // The change comes in the middle of the first block, whose timer still runs for the 5000 ms
    // read at its start. The new value takes effect with the next block, "c", which is due after
    // 100 ms.
    onPacket = [&](TDataPacket*) { dp.Timeout = 100; };
    Feed("a\r\nb");
    manual_clock::Advance(4999);
    EXPECT_EQ(Take(), Events{"packet 0 a\r\n"});
    manual_clock::Advance(1);
    EXPECT_EQ(Take(), Events{"packet 1 b"});
    Feed("c");
    manual_clock::Advance(100);
    EXPECT_EQ(Take(), Events{"packet 1 c"});
}

TEST_F(DetectorTest, TimeoutZeroOrNegativeNeverRunsTheTimer)
{
    ConfigureLikeMainWindow(kCrLf);
    for (int32_t timeout : {0, -1}) {
        dp.Timeout = timeout;
        Feed("a\r\nb");
        EXPECT_EQ(manual_clock::RunningTimers(), 0);
        manual_clock::Advance(100000);
        EXPECT_EQ(Take(), Events{"packet 0 a\r\n"});
        // Clears the "b" left in the buffers. Without this the second round would report "ba\r\n".
        dp.ResetPackets();
    }
}

TEST_F(DetectorTest, NoDefinitionsNoEventsButTheBlockIsPassedOn)
{
    TRecordingReceiver next;
    dp.SetDataProcessor(&next);
    // A timeout is set on purpose: without definitions even the plain timeout event must stay
    // away.
    dp.Timeout = 5000;
    Feed("abc\r\n");
    manual_clock::Advance(100000);
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(next.Blocks, std::vector<std::string>{"abc\r\n"});
}

TEST_F(DetectorTest, SwitchingActiveOffInAHandlerStopsTheBlockAndTheTimer)
{
    TRecordingReceiver next;
    dp.SetDataProcessor(&next);
    ConfigureLikeMainWindow(kCrLf);
    onPacket = [&](TDataPacket*) { dp.SetActive(false); };
    // The detector stops looking at the block after the first packet, so "b\r\n" is not reported.
    // The next processor still gets the block whole, not just the part that was examined.
    Feed("a\r\nb\r\n");
    EXPECT_EQ(Take(), Events{"packet 0 a\r\n"});
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
    EXPECT_EQ(next.Blocks, std::vector<std::string>{"a\r\nb\r\n"});
    manual_clock::Advance(100000);
    EXPECT_EQ(Take(), Events{});
}

TEST_F(DetectorTest, InactiveDetectorPassesBlocksOnAndLeavesARunningTimer)
{
    TRecordingReceiver next;
    dp.SetDataProcessor(&next);
    ConfigureLikeMainWindow(kCrLf);
    Feed("ab");
    // Set only after the first block, because Feed expects handled to stay false.
    next.SetHandled = true;
    manual_clock::Advance(3000);
    dp.SetActive(false);
    bool handled = false;
    const std::string block = "cd\r\n";
    // Called directly since handled is expected to come back true, which Feed would count as a
    // failure.
    dp.ProcessData(reinterpret_cast<const uint8_t*>(block.data()), 4, handled);
    EXPECT_TRUE(handled); // set by the next processor, not by the detector
    EXPECT_EQ(next.Blocks, (std::vector<std::string>{"ab", "cd\r\n"}));
    manual_clock::Advance(2000); // the timer of "ab", not restarted by "cd"
    EXPECT_EQ(Take(), Events{"packet 1 ab"});
}

TEST_F(DetectorTest, TimeoutPacketWithoutHandlerIsDroppedSilently)
{
    TRecordingLog log;
    dp.SetLog(&log);
    ConfigureLikeMainWindow(kCrLf);
    dp.OnDataPacket = nullptr;
    log.Clear();
    Feed("lost");
    manual_clock::Advance(5000);
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(log.Lines.size(), 0u);
    // The definition starts over even though nobody took its packet. Otherwise "lost" and "x"
    // would be glued in front of the "y" reported below.
    EXPECT_EQ(dp.DataPackets().Items(1)->DataCount(), 0);
    Feed("x");
    manual_clock::Advance(5000);
    dp.OnDataPacket = [this](TObject*, TDataPacket* p) { events.push_back(p->PacketData()); };
    Feed("y");
    manual_clock::Advance(5000);
    EXPECT_EQ(Take(), Events{"y"});
}

// Definitions are looked through in order and the timeout is used up by the first one that holds
// bytes. Unlike a packet completed by a byte, this does not start the others over.
TEST_F(DetectorTest, TimeoutReportsOnlyTheFirstDefinitionHoldingBytes)
{
    for (int i = 0; i < 2; ++i) dp.DataPackets().Add()->PacketEndByTimeout = true;
    dp.Timeout = 1000;
    dp.AttachMedium(&medium);
    medium.Open();
    Feed("ab");
    manual_clock::Advance(1000);
    EXPECT_EQ(Take(), Events{"packet 0 ab"});
    EXPECT_EQ(dp.DataPackets().Items(1)->PacketData(), "ab"); // kept until later
    manual_clock::Advance(10000);
    EXPECT_EQ(Take(), Events{});
    // The byte goes to both definitions, giving "c" and "abc". The first holds bytes again, so it
    // is reported again and the second goes on growing.
    Feed("c");
    manual_clock::Advance(1000);
    EXPECT_EQ(Take(), Events{"packet 0 c"});
    EXPECT_EQ(dp.DataPackets().Items(1)->PacketData(), "abc");
}

TEST_F(DetectorTest, ClosingTheMediumResetsDefinitionsAndTheTimerStillExpires)
{
    TRecordingLog log;
    dp.SetLog(&log);
    ConfigureLikeMainWindow(kCrLf);
    Feed("4142");
    // Empties the definitions but does not stop the timer. At expiry there is nothing left to hand
    // out, so the plain timeout event is raised.
    medium.Close();
    EXPECT_EQ(dp.DataPackets().Items(0)->DataCount(), 0);
    EXPECT_EQ(dp.DataPackets().Items(1)->DataCount(), 0);
    manual_clock::Advance(5000);
    EXPECT_EQ(Take(), Events{"timeout"});
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"DataProc: Medium Opened", "DataProc: Medium Closed"}));
}

TEST_F(DetectorTest, OpeningTheMediumResetsAndPortChangeIsIgnored)
{
    ConfigureLikeMainWindow(kCrLf);
    Feed("ab");
    medium.ChangePort();
    EXPECT_EQ(dp.DataPackets().Items(1)->PacketData(), "ab");
    medium.Open();
    EXPECT_EQ(dp.DataPackets().Items(1)->PacketData(), "");
    // Not pmIdle: after opening, the definition is ready to collect from the first byte.
    EXPECT_EQ(dp.DataPackets().Items(0)->Mode(), pmWaitEnd);
}

TEST_F(DetectorTest, DefinitionsAddedLaterAreIdleUntilTheMediumOpens)
{
    dp.DataPackets().Add()->PacketEnd = "\n";
    dp.Timeout = 1000;
    // The idle definition ignores the bytes and its marker, but the block starts the timer all the
    // same, so a timeout event follows.
    Feed("a\n");
    manual_clock::Advance(1000);
    EXPECT_EQ(Take(), Events{"timeout"});
    dp.AttachMedium(&medium);
    medium.Open();
    Feed("a\n");
    EXPECT_EQ(Take(), Events{"packet 0 a\n"});
}

// --- a full buffer ---------------------------------------------------------

using Events = std::vector<std::string>;

// 16384 bytes without the marker fill both definitions' buffers at once: the
// next byte is dropped, both start again at the start of their buffers, and
// the detector tells it once, with the count the first definition held.
struct OverflowCase {
    // Also becomes part of the test name, with other characters turned into underscores.
    std::string name;
    std::string marker;
    std::vector<size_t> blocks; // sizes of blocks of 'a'
    Events expected;            // after the blocks
};

// In the first case the test body adds the two marker bytes, 16382 + 2 = 16384, which just fits.
// 16385 * 2 bytes drop one byte at the end of each half, so two events come. 8000 + 8385 = 16385
// shows that the count runs on across blocks.
const std::vector<OverflowCase> kOverflowCases = {
    {"a packet of exactly the buffer size", "\r\n", {16382}, {}},
    {"one byte more", "\r\n", {16384, 1}, {"full 0 16384"}},
    {"in one block", "\r\n", {17000}, {"full 0 16384"}},
    {"twice", "\r\n", {16385 * 2}, {"full 0 16384", "full 0 16384"}},
    {"no marker: the timeout definition", "", {8000, 8385}, {"full 1 16384"}},
};

class DetectorOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(DetectorOverflow, IsToldOnceAndThePacketStartsAgain)
{
    const OverflowCase& c = GetParam();
    manual_clock::Reset();
    FakeMedium medium;
    TDataProcessor dp;
    ConfigureMarkerAndTimeout(dp, c.marker);
    dp.AttachMedium(&medium);
    medium.Open();
    Events events;
    dp.OnDataPacket = [&](TObject*, TDataPacket* p) {
        events.push_back("packet " + std::to_string(p->Index()) + " " + p->PacketData());
    };
    dp.OnBufferFull = [&](TObject* sender, TDataPacket* p, int32_t count) {
        EXPECT_EQ(sender, &dp);
        events.push_back("full " + std::to_string(p->Index()) + " " + std::to_string(count));
    };
    bool handled = false;
    // Sums up all blocks, since the fill level depends on the bytes seen so far and not on how
    // they were divided.
    size_t total = 0;
    for (size_t size : c.blocks) {
        const std::string block(size, 'a');
        dp.ProcessData(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(size), handled);
        total += size;
    }
    EXPECT_EQ(events, c.expected);
    // The rule stays: what follows the dropped byte is collected from the
    // start of the buffer.
    const size_t kept = total % 16385;
    // Without a marker only the timeout definition is of interest, so that is the one checked.
    const TDataPacket* collecting = dp.DataPackets().Items(c.marker.empty() ? 1 : 0);
    // One round takes 16384 kept bytes and 1 dropped byte, hence the remainder by 16385. For 17000
    // bytes, 615 are left; for 32770, none.
    EXPECT_EQ(collecting->DataCount(), static_cast<int32_t>(kept));
    // Sending the marker proves that the definition still works after the overflow and that its
    // packet holds just the kept bytes. Without a marker there is nothing to complete.
    if (!c.marker.empty()) {
        events.clear();
        const std::string end = "\r\n";
        dp.ProcessData(reinterpret_cast<const uint8_t*>(end.data()), 2, handled);
        EXPECT_EQ(events, Events{"packet 0 " + std::string(kept, 'a') + end});
    }
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique, so
// two cases must not differ in punctuation alone. "one byte more" becomes "one_byte_more".
INSTANTIATE_TEST_SUITE_P(Detector, DetectorOverflow, ::testing::ValuesIn(kOverflowCases),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST_F(DetectorTest, FailingBufferFullHandlerIsReportedAfterTheBlock)
{
    ConfigureLikeMainWindow(kCrLf);
    std::vector<std::string> fatal;
    dp.OnFatalError = [&](TObject*, uint32_t, uint32_t, const std::string& msg, bool&) {
        fatal.push_back(msg);
    };
    // The failure is put off until the block is done: the last of the 16385 bytes is dropped, the
    // handler throws, "b\r\n" is still collected and reported, and then the exception leaves
    // ProcessData.
    dp.OnBufferFull = [](TObject*, TDataPacket*, int32_t) { throw Exception("log full"); };
    try {
        Feed(std::string(16385, 'a') + "b\r\n");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "EXCEPTION in OnBufferFull handler.log full");
    }
    EXPECT_EQ(fatal, std::vector<std::string>{"EXCEPTION in OnBufferFull handler.log full"});
    // the packet after the dropped byte was still delivered
    EXPECT_EQ(Take(), Events{"packet 0 b\r\n"});
}

// --- double-byte code pages -------------------------------------------------

struct CharacterCase {
    std::string name;
    std::string marker;
    // Holds raw bytes, written as escapes so that the encoding of the source does not matter.
    std::string input;
    Events expected;
};

// "ソ" is 83 5C in Shift-JIS, 5C being a backslash; "表" is 95 5C.
const std::vector<CharacterCase> kCharacterCases = {
    {"backslash marker after katakana SO", "\\", "\x83\\\x95\\ab\\x", {"packet 0 \x83\\\x95\\ab\\"}},
    {"backslash marker right after a byte pair", "\\", "\x83\\\\", {"packet 0 \x83\\\\"}},
    {"two-byte marker SO", "\x83\\", "a\x83\\b", {"packet 0 a\x83\\"}},
    {"two-byte marker not inside a pair", "\x83\\", "\x83\x83\\", {}},
    {"a lead byte before CR LF stands alone", "\r\n", "ab\x83\r\n", {"packet 0 ab\x83\r\n"}},
    {"a marker begun in a pair goes on", "\\\x83\\", "\\\x83\\", {"packet 0 \\\x83\\"}},
};

class DetectorCharacters : public ::testing::TestWithParam<CharacterCase> {};

// A marker may begin only at the start of a character. In 83 5C 95 5C 61 62 5C the first two 5C
// are second halves of pairs, so the marker 5C matches at the last one. In 83 83 5C the first two
// bytes form a pair, so the marker 83 5C finds no start. Only the beginning is bound this way: the
// marker 5C 83 5C matches although its last byte is a second half. CR cannot be a second half, so
// a lead byte before it leaves the marker intact.
TEST_P(DetectorCharacters, MarkersBeginOnlyWhereCharactersDo)
{
    const CharacterCase& c = GetParam();
    manual_clock::Reset();
    FakeMedium medium;
    TDataProcessor dp;
    ConfigureMarkerAndTimeout(dp, c.marker);
    // Without these lead bytes each byte would count as a character of its own.
    dp.SetLeadBytes(ShiftJisLeadBytes());
    dp.AttachMedium(&medium);
    medium.Open();
    Events events;
    dp.OnDataPacket = [&](TObject*, TDataPacket* p) { events.push_back("packet 0 " + p->PacketData()); };
    // Byte by byte: a character cut over two blocks is still one.
    bool handled = false;
    for (char ch : c.input) dp.ProcessData(reinterpret_cast<const uint8_t*>(&ch), 1, handled);
    EXPECT_EQ(events, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Detector, DetectorCharacters, ::testing::ValuesIn(kCharacterCases),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST_F(DetectorTest, WithoutLeadBytesEveryByteMayBeAMarker)
{
    ConfigureLikeMainWindow("\\");
    // With the Shift-JIS lead bytes set, these two bytes would be one character and no packet
    // would be reported.
    Feed("\x83\\");
    EXPECT_EQ(Take(), Events{"packet 0 \x83\\"});
}

// --- failures -------------------------------------------------------------

struct FatalCall {
    uint32_t code, detail;
    std::string message;
};

TEST_F(DetectorTest, FailingHandlerIsReportedAndRaisedWithTheMessage)
{
    TRecordingLog log;
    dp.SetLog(&log);
    ConfigureLikeMainWindow(kCrLf);
    std::vector<FatalCall> fatal;
    dp.OnFatalError = [&](TObject* sender, uint32_t code, uint32_t detail, const std::string& msg,
                          bool& raise) {
        EXPECT_EQ(sender, &dp);
        // The flag comes in as true, so a handler that leaves it alone gets the exception raised.
        EXPECT_TRUE(raise);
        fatal.push_back({code, detail, msg});
    };
    onPacket = [](TDataPacket*) { throw Exception("boom"); };
    log.Clear();
    // Made of the place of the failure, the caption of the definition in brackets and the text of
    // the handler's own exception.
    const std::string expected = "EXCEPTION in DataPacket handler [Packet with END]boom";
    try {
        Feed("x\r\n");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, expected);
    }
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_EQ(fatal[0].code, 15u);
    EXPECT_EQ(fatal[0].detail, 1u);
    EXPECT_EQ(fatal[0].message, expected);
    ASSERT_EQ(log.Lines.size(), 2u);
    EXPECT_EQ(log.Levels[1], dlSimple);
    EXPECT_EQ(log.Lines[1], "Fatal Error: 15, 1, " + expected); // no prefix
}

TEST_F(DetectorTest, FatalErrorHandlerMayClearTheException)
{
    TRecordingLog log;
    dp.SetLog(&log);
    ConfigureLikeMainWindow(kCrLf);
    dp.OnFatalError = [](TObject*, uint32_t, uint32_t, const std::string&, bool& raise) { raise = false; };
    // The text quotes the packet, which shows that its bytes are still there when the handler
    // fails.
    onPacket = [](TDataPacket* p) { throw Exception("bad " + p->PacketData()); };
    log.Clear();
    EXPECT_NO_THROW(Feed("x\r\n"));
    EXPECT_EQ(log.Lines.back(),
              "Fatal Error: 15, 1, EXCEPTION in DataPacket handler [Packet with END]bad x\r\n");
    // A cleared failure leaves no trace in the timing: the block has restarted the timer as usual.
    EXPECT_EQ(manual_clock::RunningTimers(), 1);
}

TEST_F(DetectorTest, FailingHandlerLosesNoByteAndRepeatsNone)
{
    TRecordingReceiver next;
    dp.SetDataProcessor(&next);
    TRecordingLog log;
    dp.SetLog(&log);
    ConfigureLikeMainWindow(kCrLf);
    int fatalCalls = 0;
    dp.OnFatalError = [&](TObject*, uint32_t, uint32_t, const std::string&, bool&) {
        ++fatalCalls;
        events.push_back("fatal");
    };
    int packets = 0;
    onPacket = [&](TDataPacket*) {
        if (++packets == 1) throw Exception("first fails");
    };
    log.Clear();
    try {
        // The first packet fails, is reported to OnFatalError at once, and the exception is kept
        // back until the block is finished. That is why "two\r\n" is delivered and "thr" is
        // collected before the caller sees the throw, and why "ee\r\n" later completes "three".
        Feed("one\r\ntwo\r\nthr");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "EXCEPTION in DataPacket handler [Packet with END]first fails");
    }
    // reported when it happened, both packets delivered once, in order
    EXPECT_EQ(Take(), (Events{"packet 0 one\r\n", "fatal", "packet 0 two\r\n"}));
    EXPECT_EQ(fatalCalls, 1);
    // the block went on to the next processor and restarted the timer
    EXPECT_EQ(next.Blocks, std::vector<std::string>{"one\r\ntwo\r\nthr"});
    EXPECT_EQ(manual_clock::RunningTimers(), 1);
    // the rest of the block is still collected, and reported once
    Feed("ee\r\n");
    EXPECT_EQ(Take(), Events{"packet 0 three\r\n"});
    manual_clock::Advance(5000);
    EXPECT_EQ(Take(), Events{"timeout"});
}

TEST_F(DetectorTest, SeveralFailuresInOneBlockRaiseTheFirst)
{
    ConfigureLikeMainWindow(kCrLf);
    // Both packets fail with different texts, "on a" and "on b", so the message tells which
    // failure was kept for the caller.
    onPacket = [&](TDataPacket* p) { throw Exception("on " + p->PacketData().substr(0, 1)); };
    try {
        Feed("a\r\nb\r\n");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "EXCEPTION in DataPacket handler [Packet with END]on a");
    }
    EXPECT_EQ(Take(), (Events{"packet 0 a\r\n", "packet 0 b\r\n"}));
}

TEST_F(DetectorTest, FailingFatalErrorHandlerStillLeavesTheBlockWhole)
{
    ConfigureLikeMainWindow(kCrLf);
    // What this handler throws replaces the original failure for the caller, but it too waits
    // until the rest of the block, "b", has been collected.
    dp.OnFatalError = [](TObject*, uint32_t, uint32_t, const std::string&, bool&) {
        throw std::runtime_error("fatal handler failed");
    };
    onPacket = [](TDataPacket*) { throw 42; }; // not even an exception class
    try {
        Feed("a\r\nb");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "fatal handler failed");
    }
    EXPECT_EQ(dp.DataPackets().Items(1)->PacketData(), "b");
}

TEST_F(DetectorTest, ForeignExceptionGetsAGenericMessage)
{
    ConfigureLikeMainWindow(kCrLf);
    // A blank caption is replaced by the class name in the message. A thrown int carries no text,
    // so a fixed one is used.
    dp.DataPackets().Items(0)->Caption = " ";
    onPacket = [](TDataPacket*) { throw 42; };
    try {
        Feed("a\r\n");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "EXCEPTION in DataPacket handler [TDataPacket]Unknown exception");
    }
}

TEST_F(DetectorTest, FailingLengthCallbackLeavesTheBlockAtOnce)
{
    TRecordingReceiver next;
    dp.SetDataProcessor(&next);
    TDataPacket* byLength = dp.DataPackets().Add();
    // A failure here is not put off as one in a packet handler is: it leaves ProcessData at that
    // very byte. The "!" is already stored, "cd" is not looked at, no timer is started and the
    // next processor gets nothing.
    byLength->OnPacketLength = [](TDataPacket*, uint8_t ch, bool&) {
        if (ch == '!') throw Exception("length failed");
    };
    dp.Timeout = 1000;
    dp.AttachMedium(&medium);
    medium.Open();
    EXPECT_THROW(Feed("ab!cd"), Exception);
    EXPECT_EQ(byLength->PacketData(), "ab!");
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
    EXPECT_TRUE(next.Blocks.empty());
}

TEST_F(DetectorTest, FailingHandlerOnTheTimerPathStillStartsTheDefinitionOver)
{
    TRecordingLog log;
    dp.SetLog(&log);
    ConfigureLikeMainWindow(kCrLf);
    std::vector<std::string> fatal;
    dp.OnFatalError = [&](TObject*, uint32_t, uint32_t, const std::string& msg, bool&) {
        fatal.push_back(msg);
    };
    onPacket = [](TDataPacket*) { throw Exception("no keyboard"); };
    Feed("4142");
    manual_clock::Advance(5000); // the timer swallows the exception
    EXPECT_EQ(fatal,
              std::vector<std::string>{"EXCEPTION in DataPacket handler [Packet END by Timout]no keyboard"});
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
    onPacket = nullptr;
    // If the failed packet had been kept, this would be reported as "4142x".
    Feed("x");
    manual_clock::Advance(5000);
    EXPECT_EQ(Take(), (Events{"packet 1 4142", "packet 1 x"}));
}

TEST_F(DetectorTest, FailingTimeoutHandlerIsReported)
{
    ConfigureLikeMainWindow(kCrLf);
    std::vector<std::string> fatal;
    dp.OnFatalError = [&](TObject*, uint32_t code, uint32_t detail, const std::string& msg, bool&) {
        fatal.push_back(std::to_string(code) + "," + std::to_string(detail) + "," + msg);
    };
    // Failing does not wear the timer out: it has stopped after the first expiry, and the next
    // block starts it for a second one.
    onTimeout = [] { throw Exception("gone"); };
    Feed("a\r\n");
    manual_clock::Advance(5000);
    EXPECT_EQ(fatal, std::vector<std::string>{"15,1,EXCEPTION in OnTimout handler.gone"});
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
    Feed("b\r\n");
    manual_clock::Advance(5000);
    EXPECT_EQ(Take(), (Events{"packet 0 a\r\n", "timeout", "packet 0 b\r\n", "timeout"}));
}

// --- handlers that change the detector ------------------------------------

TEST_F(DetectorTest, HandlerMayReplaceTheDefinitions)
{
    ConfigureLikeMainWindow(kCrLf);
    TDataPackets replacement;
    replacement.Add()->PacketEnd = "!";
    onPacket = [&](TDataPacket*) {
        dp.SetDataPackets(replacement);
        // Freshly copied definitions are idle, so without this reset the rest of the block would
        // pass them by.
        dp.ResetPackets();
    };
    // The replacement works from the next byte on: "a\r\n" ends by the old marker, "b!" by the new
    // one. The handler then replaces the definitions again, and "c\r\n" is plain data for them.
    Feed("a\r\nb!c\r\n");
    EXPECT_EQ(Take(), (Events{"packet 0 a\r\n", "packet 0 b!"}));
    EXPECT_EQ(dp.DataPackets().Items(0)->PacketData(), "c\r\n");
}

TEST_F(DetectorTest, WritingDataPacketsCopiesEachDefinition)
{
    TDataPackets source;
    TDataPacket* s = source.Add();
    s->Caption = "copied";
    s->PacketEnd = ";";
    s->PacketEndByTimeout = true;
    s->OnPacketLength = [](TDataPacket*, uint8_t, bool&) {};
    dp.DataPackets().Add()->Caption = "replaced";
    dp.SetDataPackets(source);
    ASSERT_EQ(dp.DataPackets().Count(), 1);
    TDataPacket* d = dp.DataPackets().Items(0);
    EXPECT_NE(d, s);
    EXPECT_EQ(d->Caption, "copied");
    EXPECT_EQ(d->PacketEnd, ";");
    EXPECT_TRUE(d->PacketEndByTimeout);
    // The settings are copied but the callback is not, so it has to be set again on the new
    // definitions.
    EXPECT_FALSE(d->OnPacketLength);
    EXPECT_EQ(d->Mode(), pmIdle);
    EXPECT_EQ(dp.DataPackets().Owner(), &dp);
}

// The two classes start differently: the plain protocol is inactive, while the processor is active
// from the start, with its timer stopped.
TEST(DataProtocol, CreationSettings)
{
    TDataProtocol protocol;
    EXPECT_FALSE(protocol.Active());
    EXPECT_EQ(protocol.LogPrefix, "DataProt: ");
    EXPECT_EQ(protocol.Timeout, 0);
    EXPECT_EQ(protocol.DataPackets().Count(), 0);
    TDataProcessor processor;
    EXPECT_TRUE(processor.Active());
    EXPECT_EQ(processor.LogPrefix, "DataProc: ");
    EXPECT_EQ(processor.DataPackets().Owner(), &processor);
    EXPECT_FALSE(processor.Timer().Enabled());
}

TEST_F(DetectorTest, DestroyedLogIsForgotten)
{
    auto log = std::make_unique<TRecordingLog>();
    dp.SetLog(log.get());
    ConfigureLikeMainWindow(kCrLf);
    log.reset();
    EXPECT_EQ(dp.Log(), nullptr);
    // Detecting a packet and closing the medium both write to a log when there is one, so these
    // calls would reach the destroyed object if dp still held it.
    Feed("a\r\n");
    medium.Close();
    EXPECT_EQ(Take(), Events{"packet 0 a\r\n"});
}

TEST_F(DetectorTest, EmptyBlockChangesNothing)
{
    TRecordingReceiver next;
    dp.SetDataProcessor(&next);
    ConfigureLikeMainWindow(kCrLf);
    bool handled = false;
    const uint8_t byte = 'a';
    // A length of zero, a negative length and a null pointer are all turned away early: no timer
    // is started and the next processor is not called.
    dp.ProcessData(&byte, 0, handled);
    dp.ProcessData(&byte, -1, handled);
    dp.ProcessData(nullptr, 5, handled);
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
    EXPECT_TRUE(next.Blocks.empty());
}

TEST_F(DetectorTest, DestroyingTheDetectorDetachesItFromTheMedium)
{
    auto detector = std::make_unique<TDataProcessor>();
    detector->DataPackets().Add()->PacketEndByTimeout = true;
    detector->AttachMedium(&medium);
    detector->Timeout = 10;
    const uint8_t byte = 'a';
    // The medium has not been opened, so the definition is idle, but the block starts the timer.
    // That gives the destructor a running timer to stop.
    detector->ProcessBlock(&byte, 1);
    // The fixture's own dp is not attached in this test, so the one listener is this detector.
    ASSERT_EQ(medium.ListenerCount(), 1u);
    ASSERT_EQ(manual_clock::RunningTimers(), 1);
    detector.reset();
    EXPECT_EQ(medium.ListenerCount(), 0u);
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
    // Had the listener or the timer survived, these calls would reach the destroyed detector.
    medium.Open();
    medium.Close();
    manual_clock::Advance(100);
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
}

} // namespace
