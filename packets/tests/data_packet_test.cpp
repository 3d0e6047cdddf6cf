/*
 * Checks how a TDataPacket cuts a stream of bytes into packets, and how a TDataPackets list runs
 * several definitions over the same bytes. A table of settings goes through FeedOne, which plays
 * the detector for one definition; the tests after it take up what a table row can't show, such as
 * resets in mid-packet, the length callback, a full buffer and assigning. The last group feeds
 * whole lists and checks which index is reported. Settings come first, then ResetState or
 * ResetAll, then the bytes, since a definition picks its mode and markers at the reset.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "components/core/sysutils.h"
#include "packets/data_packet.h"
#include "packets/tests/fixtures.h"

namespace {

// One definition fed byte by byte the way the detector does: a completed
// packet is taken and the definition starts over; at the end of the input
// the timeout is asked once.
struct Framing {
    // Completed packets, in the order in which they completed.
    std::vector<std::string> packets;
    // Stays nullopt when the timeout found nothing to report.
    std::optional<std::string> atTimeout;
};

// Set the packet up before the call: the reset on entry is what makes the settings count. Bytes
// after the last completed packet stay in the definition, and only the timeout question at the end
// can bring them out.
Framing FeedOne(TDataPacket& packet, const std::string& input)
{
    Framing result;
    packet.ResetState();
    for (char c : input) {
        if (packet.ProcessByte(static_cast<uint8_t>(c))) {
            // The data has to be copied out before the reset, which empties the definition.
            result.packets.push_back(packet.PacketData());
            packet.ResetState();
        }
    }
    // Asking is not a plain query: it also trims the data to PacketLength, so PacketData must be
    // read after it. With length 3, "12345" is reported as "345".
    if (packet.IsTimeoutPacket()) result.atTimeout = packet.PacketData();
    return result;
}

// One row: the settings, the input, and what FeedOne should return for them. Strings holding a NUL
// need an explicit size, or they would end at the NUL.
struct FramingCase {
    const char* name;
    std::string begin;
    std::string end;
    int32_t length;
    bool byTimeout;
    std::string input;
    std::vector<std::string> packets;
    std::optional<std::string> atTimeout;
};

// Kept apart from the text around them because a hex escape takes in the hex digits that follow:
// "\x0212" would not be the byte 2 and then "12". They must also stand above the table, which is
// initialized from them in order of definition.
const std::string kStx = "\x02", kEtx = "\x03";

// What starts and ends a packet, by setting.
const std::vector<FramingCase> kFramingCases = {
    // end marker: everything since the reset, marker included
    {"end_marker", "", "\r\n", 0, false, "12345\r\n67", {"12345\r\n"}, std::nullopt},
    {"end_marker_keeps_last_length_bytes", "", "\r", 3, false, "12345\r", {"45\r"}, std::nullopt},
    {"end_marker_shorter_than_length", "", "\r", 3, false, "1\r", {"1\r"}, std::nullopt},
    {"one_byte_end_marker_alone", "", "X", 0, false, "aXX", {"aX", "X"}, std::nullopt},
    {"nul_end_marker",
     "",
     std::string(1, '\0'),
     0,
     false,
     std::string("a\0b\0", 4),
     {std::string("a\0", 2), std::string("b\0", 2)},
     std::nullopt},
    {"end_marker_and_timeout_ends_at_timeout_too", "", "\r\n", 0, true, "ab\r\ncd", {"ab\r\n"}, "cd"},
    {"end_marker_timeout_trimmed_to_length", "", "\r\n", 3, true, "12345", {}, "345"},
    // length only
    {"length", "", "", 4, false, "ABCDEFGHI", {"ABCD", "EFGH"}, std::nullopt},
    {"length_with_timeout", "", "", 4, true, "ABCDEF", {"ABCD"}, "EF"},
    // timeout only
    {"timeout_only", "", "", 0, true, "abc", {}, "abc"},
    {"timeout_only_nothing_received", "", "", 0, true, "", {}, std::nullopt},
    // nothing set: never starts, never ends
    {"nothing_set", "", "", 0, false, "abc\r\n", {}, std::nullopt},
    {"negative_length_is_none", "", "", -5, false, "abc", {}, std::nullopt},
    // begin marker and end marker
    {"begin_and_end",
     "\x02",
     "\x03",
     0,
     false,
     "zz" + kStx + "12" + kEtx + "zz" + kStx + "3" + kEtx,
     {kStx + "12" + kEtx, kStx + "3" + kEtx},
     std::nullopt},
    {"end_in_begin_marker_does_not_end", "AB", "B", 0, false, "ABxB", {"ABxB"}, std::nullopt},
    {"begin_and_end_not_trimmed_by_length", "<", ">", 2, false, "<abc>", {"<abc>"}, std::nullopt},
    // begin marker and length: the marker counts, at least one byte follows
    {"begin_and_length", "<", "", 4, false, "x<abcdef<g", {"<abc"}, std::nullopt},
    {"begin_and_length_one", "AB", "", 1, false, "ABx", {"ABx"}, std::nullopt},
    // begin marker and timeout
    {"begin_and_timeout", "<", "", 0, true, "zz<ab", {}, "<ab"},
    {"begin_and_timeout_before_marker", "<", "", 0, true, "zzz", {}, std::nullopt},
    // begin marker alone: each occurrence is a packet of the marker
    {"begin_alone", "AB", "", 0, false, "xxABAByAB", {"AB", "AB", "AB"}, std::nullopt},
};

class FramingTable : public ::testing::TestWithParam<FramingCase> {};

// Runs a row on a fresh packet. Row "length", for example, feeds "ABCDEFGHI" with length 4: "ABCD"
// and "EFGH" complete, and the "I" left over is not reported because the timeout is off.
TEST_P(FramingTable, ReportsTheExpectedPackets)
{
    const FramingCase& c = GetParam();
    TDataPacket packet;
    packet.PacketBegin = c.begin;
    packet.PacketEnd = c.end;
    packet.PacketLength = c.length;
    packet.PacketEndByTimeout = c.byTimeout;
    const Framing got = FeedOne(packet, c.input);
    EXPECT_EQ(got.packets, c.packets);
    EXPECT_EQ(got.atTimeout, c.atTimeout);
}

// The row's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, FramingTable, ::testing::ValuesIn(kFramingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both an end marker and the timeout are set here, but without a reset the mode stays pmIdle:
// bytes are not even stored, so the timeout has nothing to report either.
TEST(DataPacket, StartsIdleAndDetectsNothingUntilReset)
{
    TDataPacket packet;
    packet.PacketEnd = "\n";
    packet.PacketEndByTimeout = true;
    EXPECT_EQ(packet.Mode(), pmIdle);
    EXPECT_TRUE(packet.Active);
    EXPECT_EQ(packet.BufferSize(), 16384);
    for (char c : std::string("abc\n")) EXPECT_FALSE(packet.ProcessByte(static_cast<uint8_t>(c)));
    EXPECT_EQ(packet.DataCount(), 0);
    EXPECT_FALSE(packet.IsTimeoutPacket());
    EXPECT_EQ(packet.PacketData(), "");
}

// The rows pin the order of choice: a begin marker wins over an end marker, that over a length or
// length callback, and that over the timeout. The last row sets everything and still waits for the
// begin marker.
TEST(DataPacket, ModeChosenAtResetByPriority)
{
    struct Case {
        std::string begin, end;
        int32_t length;
        bool handler, byTimeout;
        TPacketMode mode;
    };
    const Case cases[] = {
        {"", "", 0, false, false, pmIdle},    {"", "", 0, false, true, pmByTimeout},
        {"", "", 1, false, true, pmByLength}, {"", "", 0, true, true, pmByLength},
        {"", "E", 1, true, true, pmWaitEnd},  {"B", "E", 1, true, true, pmWaitBegin},
    };
    for (const Case& c : cases) {
        TDataPacket packet;
        packet.PacketBegin = c.begin;
        packet.PacketEnd = c.end;
        packet.PacketLength = c.length;
        packet.PacketEndByTimeout = c.byTimeout;
        // A callback alone, with length 0, is enough for pmByLength. Its body does not matter, as
        // no byte is fed.
        if (c.handler) packet.OnPacketLength = [](TDataPacket*, uint8_t, bool&) {};
        packet.ResetState();
        EXPECT_EQ(packet.Mode(), c.mode) << "begin '" << c.begin << "' end '" << c.end << "'";
    }
}

// The packet under way keeps the markers it was reset with. The new "X" is therefore plain data in
// "abX\r\n", and ends a packet only after the second reset.
TEST(DataPacket, MarkersTakeEffectAtTheNextReset)
{
    TDataPacket packet;
    packet.PacketEnd = "\r\n";
    packet.ResetState();
    for (char c : std::string("ab")) packet.ProcessByte(static_cast<uint8_t>(c));
    packet.PacketEnd = "X"; // as the main window does while the port is open
    EXPECT_FALSE(packet.ProcessByte('X'));
    EXPECT_FALSE(packet.ProcessByte('\r'));
    EXPECT_TRUE(packet.ProcessByte('\n'));
    EXPECT_EQ(packet.PacketData(), "abX\r\n");
    packet.ResetState();
    EXPECT_TRUE(packet.ProcessByte('X'));
    EXPECT_EQ(packet.PacketData(), "X");
}

// PacketLength counts the whole packet, the digit included: '3' gives 4, so "3abc" completes. Once
// the callback has set handled it is not asked again until the reset, which makes it ready for the
// next packet. The "z" is no digit, so its packet stays undecided.
TEST(DataPacket, LengthCallbackDecidesOncePerPacket)
{
    TDataPacket packet;
    int calls = 0;
    // The first byte of each packet is a digit: the number of bytes after it.
    packet.OnPacketLength = [&](TDataPacket* p, uint8_t ch, bool& handled) {
        ++calls;
        EXPECT_EQ(p, &packet);
        if (ch >= '0' && ch <= '9') {
            p->PacketLength = ch - '0' + 1;
            handled = true;
        }
    };
    const Framing got = FeedOne(packet, "3abc2xyz");
    EXPECT_EQ(got.packets, (std::vector<std::string>{"3abc", "2xy"}));
    // once per packet for the first byte, once more for the "z" of the third
    EXPECT_EQ(calls, 3);
}

// PacketLength is 1, yet no byte completes a packet: as long as the callback has not set handled,
// the length is not applied and the callback is asked again for the next byte.
TEST(DataPacket, LengthCallbackThatNeverDecidesNeverCompletes)
{
    TDataPacket packet;
    packet.PacketLength = 1;
    int calls = 0;
    packet.OnPacketLength = [&](TDataPacket*, uint8_t, bool&) { ++calls; };
    const Framing got = FeedOne(packet, std::string(1000, 'x'));
    EXPECT_TRUE(got.packets.empty());
    EXPECT_EQ(calls, 1000);
    EXPECT_TRUE(packet.HasLengthHandler());
}

// The byte is stored before the callback runs, so the exception does not lose it. The second call
// then sets length 2, and 'b' completes "ab" with the 'a' from the failed call.
TEST(DataPacket, FailingLengthCallbackKeepsTheByteAndStaysSet)
{
    TDataPacket packet;
    int calls = 0;
    packet.OnPacketLength = [&](TDataPacket* p, uint8_t, bool& handled) {
        if (++calls == 1) throw Exception("bad length");
        p->PacketLength = 2;
        handled = true;
    };
    packet.ResetState();
    EXPECT_THROW(packet.ProcessByte('a'), Exception);
    EXPECT_EQ(packet.DataCount(), 1);
    EXPECT_TRUE(packet.HasLengthHandler());
    EXPECT_TRUE(packet.ProcessByte('b'));
    EXPECT_EQ(packet.PacketData(), "ab");
    // False once the length has been decided, so this tells whether the callback is still to be
    // asked, not whether one was ever set.
    EXPECT_FALSE(packet.HasLengthHandler());
}

// The reset happens while ProcessByte is still at work on the '!'. That byte must go with the 'a'
// before it, and the next byte must land at the start of the buffer with the callback still to be
// asked.
TEST(DataPacket, LengthCallbackMayResetItsOwnDefinition)
{
    TDataPacket packet;
    packet.OnPacketLength = [&](TDataPacket* p, uint8_t ch, bool&) {
        if (ch == '!') p->ResetState();
    };
    packet.ResetState();
    packet.ProcessByte('a');
    packet.ProcessByte('!');
    EXPECT_EQ(packet.DataCount(), 0);
    EXPECT_TRUE(packet.HasLengthHandler());
    packet.ProcessByte('b');
    EXPECT_EQ(packet.PacketData(), "b");
}

// Active only gates ProcessByte. The 'a' stored earlier is kept, the '\n' that would have
// completed the packet is ignored, and the timeout still finds the 'a'.
TEST(DataPacket, InactiveDefinitionIgnoresBytesButIsReportedAtTimeout)
{
    TDataPacket packet;
    packet.PacketEnd = "\n";
    packet.PacketEndByTimeout = true;
    packet.ResetState();
    packet.ProcessByte('a');
    packet.Active = false;
    EXPECT_FALSE(packet.ProcessByte('b'));
    EXPECT_FALSE(packet.ProcessByte('\n'));
    EXPECT_EQ(packet.PacketData(), "a");
    EXPECT_TRUE(packet.IsTimeoutPacket());
}

// Filling the last place is not yet an overflow; the byte that finds no room is what discards the
// 16384 collected, and itself with them. The definition keeps its mode, so "c\n" completes without
// another ResetState.
TEST(DataPacket, FullBufferDropsTheNextByteAndStartsOver)
{
    TDataPacket packet;
    packet.PacketEnd = "\n";
    packet.ResetState();
    for (int i = 0; i < 16384; ++i) ASSERT_FALSE(packet.ProcessByte('a'));
    EXPECT_EQ(packet.DataCount(), 16384);
    EXPECT_FALSE(packet.ProcessByte('b')); // the 16385th byte is dropped
    EXPECT_EQ(packet.DataCount(), 0);
    EXPECT_FALSE(packet.ProcessByte('c')); // the next goes to index 0
    EXPECT_EQ(packet.DataCount(), 1);
    EXPECT_EQ(packet.Buffer()[0], 'c');
    EXPECT_TRUE(packet.ProcessByte('\n'));
    EXPECT_EQ(packet.PacketData(), "c\n");
}

// The marker takes the last free place: 16383 + 1 = 16384. Completion is seen at that byte, before
// an overflow could discard the data.
TEST(DataPacket, PacketOfExactlyTheBufferSizeIsReportedWhole)
{
    TDataPacket packet;
    packet.PacketEnd = "\n";
    const std::string data = std::string(16383, 'a') + "\n";
    const Framing got = FeedOne(packet, data);
    ASSERT_EQ(got.packets.size(), 1u);
    EXPECT_EQ(got.packets[0], data);
}

// A request for 100 is raised to 512. Setting the size it already has must not touch the data,
// while a real change empties the buffer.
TEST(DataPacket, BufferSizeHasAFloorAndAChangeDropsTheData)
{
    TDataPacket packet;
    packet.PacketEndByTimeout = true;
    packet.ResetState();
    packet.ProcessByte('a');
    packet.SetBufferSize(16384); // the current size: nothing happens
    EXPECT_EQ(packet.PacketData(), "a");
    packet.SetBufferSize(100);
    EXPECT_EQ(packet.BufferSize(), 512);
    EXPECT_EQ(packet.DataCount(), 0);
    // Shows that the floor is the real capacity: 512 bytes fit, and the 513th overflows, which
    // brings the count back to 0.
    for (int i = 0; i < 513; ++i) packet.ProcessByte('x');
    EXPECT_EQ(packet.DataCount(), 0);
}

// A caption of nothing but blanks and control characters gives way to the class name. Any other is
// shown as it is, outer blanks included, and the byte 0xA0 does not count as a blank.
TEST(DataPacket, DisplayName)
{
    struct Case {
        std::string caption, shown;
    };
    const Case cases[] = {
        {"", "TDataPacket"},
        {"   ", "TDataPacket"},
        {"\t\r\n\x01", "TDataPacket"},
        {" Packet with END ", " Packet with END "},
        {"\xA0", "\xA0"},
        {"x", "x"},
    };
    for (const Case& c : cases) {
        TDataPacket packet;
        packet.Caption = c.caption;
        EXPECT_EQ(packet.DisplayName(), c.shown);
    }
}

// Settings go over; mode, collected bytes and callback do not. The target is put in mid-packet
// first so that a copy of any of these would show.
TEST(DataPacket, AssignCopiesSettingsOnly)
{
    TDataPacket source;
    source.Caption = "Packet END by Timout";
    source.PacketBegin = "<";
    source.PacketEnd = ">";
    source.PacketLength = 7;
    source.Active = false;
    source.ResetOthers = true;
    source.PacketEndByTimeout = true;
    source.OnPacketLength = [](TDataPacket*, uint8_t, bool&) {};

    TDataPacket target;
    bool targetHandlerCalled = false;
    target.OnPacketLength = [&](TDataPacket*, uint8_t, bool&) { targetHandlerCalled = true; };
    target.PacketEndByTimeout = false;
    target.ResetState(); // by length (its own callback)
    target.ProcessByte('q');
    // Cleared because the 'q' has already called the callback; from here on only the 'r' fed after
    // Assign can set it. The callback never sets handled, so it is still due to be asked.
    targetHandlerCalled = false;

    target.Assign(&source);
    EXPECT_EQ(target.Caption, source.Caption);
    EXPECT_EQ(target.PacketBegin, "<");
    EXPECT_EQ(target.PacketEnd, ">");
    EXPECT_EQ(target.PacketLength, 7);
    EXPECT_FALSE(target.Active);
    EXPECT_TRUE(target.ResetOthers);
    EXPECT_TRUE(target.PacketEndByTimeout);
    // run-time state and the callback stay the target's own
    EXPECT_EQ(target.Mode(), pmByLength);
    EXPECT_EQ(target.PacketData(), "q");
    // Assign brought over Active = false, with which the 'r' would be ignored.
    target.Active = true;
    target.ProcessByte('r');
    EXPECT_TRUE(targetHandlerCalled);
}

// The message names both classes, and a null source is called nil. FAIL() returns from the test
// rather than throwing, so the catch below it can't hide a missing exception.
TEST(DataPacket, AssignFromAnotherClassIsRefused)
{
    TDataPacket packet;
    TDataPackets list;
    try {
        packet.Assign(&list);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "Cannot assign a TDataPackets to a TDataPacket");
    }
    try {
        packet.Assign(nullptr);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "Cannot assign a nil to a TDataPacket");
    }
}

// --- the list ---------------------------------------------------------------

TEST(DataPackets, FirstCompletingDefinitionEndsThePass)
{
    // FeedByte returns the index of the definition that completed, or -1. The pass stops there, so
    // the order in the list decides between two definitions that would end on the same byte.
    TDataPackets list;
    TDataPacket* first = list.Add();
    TDataPacket* second = list.Add();
    first->PacketEnd = "X";
    second->PacketEnd = "X";
    list.ResetAll();
    EXPECT_EQ(list.FeedByte('a'), -1);
    EXPECT_EQ(list.FeedByte('X'), 0);
    // the second never saw the X that the first completed on
    EXPECT_EQ(second->PacketData(), "a");
    EXPECT_EQ(first->PacketData(), "aX");
    EXPECT_EQ(first->Index(), 0);
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(list.Items(1), second);
}

// The marker's definition stands first, so the two others don't get the '\n' in either run.
// Without ResetOthers they keep "ab"; with it they are emptied.
TEST(DataPackets, ResetOthersStartsTheOthersOver)
{
    for (bool resetOthers : {false, true}) {
        TDataPackets list;
        TDataPacket* marker = list.Add();
        TDataPacket* byTimeout = list.Add();
        TDataPacket* last = list.Add();
        marker->PacketEnd = "\n";
        marker->ResetOthers = resetOthers;
        byTimeout->PacketEndByTimeout = true;
        last->PacketEndByTimeout = true;
        list.ResetAll();
        for (char c : std::string("ab")) list.FeedByte(static_cast<uint8_t>(c));
        EXPECT_EQ(list.FeedByte('\n'), 0);
        EXPECT_EQ(byTimeout->PacketData(), resetOthers ? "" : "ab");
        EXPECT_EQ(last->PacketData(), resetOthers ? "" : "ab");
        EXPECT_EQ(marker->PacketData(), "ab\n"); // the completed one is left to its owner
    }
}

// CheckTimeout goes through the list in order and stops at the first definition that has something
// to report, here index 1, past the one with nothing set. Being asked is what trims, so the second
// still holds 3 bytes until the first is reset and the next call reaches it.
TEST(DataPackets, TimeoutReportsTheFirstDefinitionHoldingBytes)
{
    TDataPackets list;
    TDataPacket* idle = list.Add();
    TDataPacket* first = list.Add();
    TDataPacket* second = list.Add();
    idle->PacketEndByTimeout = false;
    first->PacketEndByTimeout = true;
    first->PacketLength = 2; // trimmed when reported
    first->PacketEnd = "\n";
    second->PacketEndByTimeout = true;
    second->PacketLength = 1; // not trimmed while it is not asked
    second->PacketEnd = "\n";
    list.ResetAll();
    for (char c : std::string("abc")) list.FeedByte(static_cast<uint8_t>(c));
    EXPECT_EQ(list.CheckTimeout(), 1);
    EXPECT_EQ(first->PacketData(), "bc");
    EXPECT_EQ(second->DataCount(), 3);
    first->ResetState();
    EXPECT_EQ(list.CheckTimeout(), 2);
    EXPECT_EQ(second->PacketData(), "c");
    second->ResetState();
    EXPECT_EQ(list.CheckTimeout(), -1);
}

// The target's old definitions are replaced, not added to. The copies belong to the target and
// start in pmIdle, so they detect nothing until they are reset.
TEST(DataPackets, AssignCopiesEveryDefinitionInOrderAndIdle)
{
    TDataPackets source;
    source.Add()->Caption = "one";
    source.Add()->Caption = "two";
    source.Items(1)->PacketEndByTimeout = true;
    TDataPackets target;
    target.Add()->Caption = "old";
    target.Assign(source);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.Items(0)->Caption, "one");
    EXPECT_EQ(target.Items(1)->Caption, "two");
    EXPECT_TRUE(target.Items(1)->PacketEndByTimeout);
    EXPECT_EQ(target.Items(1)->Mode(), pmIdle);
    EXPECT_EQ(target.Items(1)->Collection(), &target);

    // Source and target are the same list here, so emptying the target before copying would leave
    // nothing to copy.
    target.Assign(target); // onto itself: nothing is lost
    EXPECT_EQ(target.Count(), 2);
}

// With one definition only index 0 is valid. An emptied list is no error: feeding it or asking for
// a timeout gives -1.
TEST(DataPackets, IndexOutOfRangeRaises)
{
    TDataPackets list;
    list.Add();
    EXPECT_THROW(list.Items(1), Exception);
    EXPECT_THROW(list.Items(-1), Exception);
    EXPECT_THROW(list.Delete(3), Exception);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FeedByte('a'), -1);
    EXPECT_EQ(list.CheckTimeout(), -1);
}

} // namespace
