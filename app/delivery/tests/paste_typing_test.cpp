// Typing by pasting, on the fake clipboard: the order of the clipboard's
// calls and the keys, the user's clipboard given back (or not), and a
// clipboard that another program keeps open.

#include <gtest/gtest.h>

#include "app/delivery/paste_typing.h"
#include "app/delivery/tests/whole_way_fixture.h"
#include "keys/key_injector.h"

namespace {

TSettings Pasting(uint32_t restoreMs = 500)
{
    TSettings s;
    s.EndMarker = "0D";
    s.EndKeys = "{enter}";
    s.TypingMethod = "Paste";
    s.PasteRestore = restoreMs;
    return s;
}

const TClipboardFormat kUserText{TFakeClipboard::kText, TFakeClipboard::Bytes(u"user's text")};
const TClipboardFormat kUserPicture{8, std::string{'\x28', 0, 0, 0, 'p', 'i', 'x'}}; // CF_DIB

// What the clipboard held before pasting, in each of its formats.
void UserCopied(WholeWay& way)
{
    way.clipboard.Formats = {kUserText, kUserPicture};
    way.clipboard.Sequence = 7;
}

TEST(Paste, ClipboardCallsAndKeysInOrder)
{
    WholeWay way(Pasting());
    UserCopied(way);
    // Each clipboard call is recorded with the keys typed before it.
    std::vector<std::string> order;
    way.keyboard.DuringWait = [&](uint32_t ms) {
        order.push_back("pause " + std::to_string(ms) + " after " +
                        std::to_string(way.clipboard.Calls.size()) + " clipboard calls, typed \"" +
                        TFakeClipboard::Narrow(way.Typed()) + "\"");
    };
    way.Feed("12345\r");
    EXPECT_EQ(way.clipboard.Calls,
              (std::vector<std::string>{"open", "copy", "text 12345", "close", "after 500"}));
    // The paste keys come after the clipboard holds the text, the end key
    // after the pause that follows them.
    EXPECT_EQ(order, std::vector<std::string>{"pause 50 after 4 clipboard calls, typed \"\x16\""});
    EXPECT_EQ(way.Typed(), u"\x16\r");
    EXPECT_EQ(way.clipboard.Text(), u"12345");
    EXPECT_TRUE(way.clipboard.Excluded);
    EXPECT_EQ(way.log.Lines, std::vector<std::string>{"Sent (pasted): 12345{enter}"});
}

TEST(Paste, UserClipboardComesBackUnlessChangedMeanwhile)
{
    const struct {
        const char* Name;
        uint32_t RestoreMs;
        bool OtherSetsText;
        bool SecondPacket;
        std::vector<TClipboardFormat> After;
    } cases[] = {
        {"given back after the restore time", 500, false, false, {kUserText, kUserPicture}},
        {"another program's text stays",
         500,
         true,
         false,
         {{TFakeClipboard::kText, TFakeClipboard::Bytes(u"other")}}},
        {"a packet during the wait keeps the user's clipboard", 500, false, true, {kUserText, kUserPicture}},
        {"never given back with 0",
         0,
         false,
         false,
         {{TFakeClipboard::kText, TFakeClipboard::Bytes(u"12345")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WholeWay way(Pasting(c.RestoreMs));
        UserCopied(way);
        way.Feed("12345\r");
        if (c.SecondPacket) way.Feed("678\r");
        if (c.OtherSetsText) way.clipboard.SetByOther(u"other");
        if (c.RestoreMs == 0) {
            EXPECT_FALSE(way.clipboard.TimerWaits());
            EXPECT_EQ(std::count(way.clipboard.Calls.begin(), way.clipboard.Calls.end(), "copy"), 0);
            if (c.SecondPacket) continue;
            EXPECT_EQ(way.clipboard.Formats, c.After);
            continue;
        }
        const std::u16string_view pasted = c.SecondPacket ? std::u16string_view(u"678") : u"12345";
        EXPECT_EQ(way.clipboard.Text(), c.OtherSetsText ? std::u16string_view(u"other") : pasted);
        ASSERT_TRUE(way.clipboard.Fire());
        EXPECT_EQ(way.clipboard.Formats, c.After);
        // The user's clipboard was kept once, before the first paste.
        EXPECT_EQ(std::count(way.clipboard.Calls.begin(), way.clipboard.Calls.end(), "copy"), 1);
        EXPECT_FALSE(way.clipboard.TimerWaits());
    }
}

TEST(Paste, PacketAfterTheUserCopiedAgainKeepsTheNewContent)
{
    WholeWay way(Pasting());
    UserCopied(way);
    way.Feed("1\r");
    ASSERT_TRUE(way.clipboard.Fire());
    way.clipboard.SetByOther(u"newer");
    way.Feed("2\r");
    ASSERT_TRUE(way.clipboard.Fire());
    EXPECT_EQ(way.clipboard.Text(), u"newer");
}

TEST(Paste, RestoreWaitsForAClipboardHeldByAnotherProgram)
{
    WholeWay way(Pasting());
    UserCopied(way);
    way.Feed("12345\r");
    way.clipboard.busyTries = 2;
    ASSERT_TRUE(way.clipboard.Fire()); // busy: tried again later
    ASSERT_TRUE(way.clipboard.Fire()); // busy
    ASSERT_TRUE(way.clipboard.Fire());
    EXPECT_EQ(way.clipboard.Formats, (std::vector<TClipboardFormat>{kUserText, kUserPicture}));
    EXPECT_FALSE(way.clipboard.TimerWaits());
}

TEST(Paste, TypingStoppedAfterThePasteStillGivesTheClipboardBack)
{
    WholeWay way(Pasting());
    UserCopied(way);
    // The system refuses the paste keys' inputs.
    way.keyboard.LimitNextSendInput(0);
    // Told as the detector tells a failed packet.
    EXPECT_THROW(way.Feed("12345\r"), Exception);
    ASSERT_TRUE(way.clipboard.Fire());
    EXPECT_EQ(way.clipboard.Formats, (std::vector<TClipboardFormat>{kUserText, kUserPicture}));
    EXPECT_TRUE(way.keyboard.KeysDown().empty());
}

TEST(Paste, BusyClipboard)
{
    const struct {
        const char* Name;
        int BusyTries;
        std::u16string Typed;
        std::vector<std::string> Log;
        size_t Waits; // the pauses while waiting for the clipboard
    } cases[] = {
        {"free after a few tries: pasted",
         5,
         u"\x16\r\x16\r",
         {"Sent (pasted): 12{enter}", "Sent (pasted): 34{enter}"},
         5},
        {"held for more than a second: typed by keys, told once",
         TFakeClipboard::kAlwaysBusy,
         u"12\r34\r",
         {kClipboardBusyLine, "Sent: 12{enter}", "Sent: 34{enter}"},
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WholeWay way(Pasting());
        UserCopied(way);
        way.clipboard.busyTries = c.BusyTries;
        way.Feed("12\r");
        way.Feed("34\r");
        EXPECT_EQ(way.Typed(), c.Typed);
        EXPECT_EQ(way.log.Lines, c.Log);
        size_t waits = 0;
        for (uint32_t ms : way.Pauses()) waits += ms == 20;
        EXPECT_EQ(waits, c.Waits);
        // Never a change of a clipboard that could not be opened.
        for (const std::string& call : way.clipboard.Calls)
            EXPECT_EQ(call.find("while closed"), std::string::npos);
        if (c.BusyTries < 0) {
            EXPECT_EQ(way.clipboard.Formats, (std::vector<TClipboardFormat>{kUserText, kUserPicture}));
        }
        EXPECT_TRUE(way.keyboard.KeysDown().empty());
    }
}

TEST(PastedText, LineEndsAndCharactersLeftOut)
{
    const struct {
        std::u16string In;
        std::u16string Out;
        size_t Left;
    } cases[] = {
        {u"caf\u00E9 \u03A9 40063", u"caf\u00E9 \u03A9 40063", 0},
        {u"a\nb\rc\r\nd", u"a\r\nb\r\nc\r\nd", 0},
        {u"a\tb", u"a\tb", 0},
        {u"\x01x\x7F\uFEFFy\x85", u"xy", 4},
        {u"\U0001F600", u"\U0001F600", 0},
    };
    for (const auto& c : cases) {
        size_t left = 0;
        EXPECT_EQ(PastedText(c.In, &left), c.Out);
        EXPECT_EQ(left, c.Left);
    }
}

} // namespace
