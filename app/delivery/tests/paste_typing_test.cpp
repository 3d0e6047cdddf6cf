// Typing by pasting, on the fake clipboard: the order of the clipboard's
// calls and the keys, the user's clipboard given back (or not), and a
// clipboard that another program keeps open.

#include <gtest/gtest.h>

#include "app/delivery/paste_typing.h"
#include "app/delivery/tests/whole_way_fixture.h"
#include "keys/key_injector.h"

namespace {

using Lines = std::vector<std::string>;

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
    // The target reads the clipboard at the third look after Ctrl+V.
    way.clipboard.pasteAfterLooks = 3;
    // Each pause is recorded with the clipboard calls and keys before it.
    std::vector<std::string> order;
    way.keyboard.DuringWait = [&](uint32_t ms) {
        order.push_back("pause " + std::to_string(ms) + " after " +
                        std::to_string(way.clipboard.Calls.size()) + " clipboard calls, typed \"" +
                        TFakeClipboard::Narrow(way.Typed()) + "\"");
    };
    way.Feed("12345\r");
    // The user's clipboard is copied before it is opened for our text; the
    // restore is set once the text was taken.
    EXPECT_EQ(way.clipboard.Calls,
              (std::vector<std::string>{"copy", "open", "offer 12345", "close", "after 500"}));
    // The paste keys come after the clipboard holds the text, the end key
    // only once the target has read it.
    const std::string waiting = "pause 10 after 4 clipboard calls, typed \"\x16\"";
    EXPECT_EQ(order, (std::vector<std::string>{waiting, waiting, waiting}));
    EXPECT_EQ(way.Typed(), u"\x16\r");
    EXPECT_EQ(way.clipboard.Text(), u"12345");
    EXPECT_TRUE(way.clipboard.Excluded);
    EXPECT_EQ(way.log.Lines, std::vector<std::string>{"Sent (pasted): 12345{enter}"});
}

// A busy program, or a remote session, reads the clipboard long after
// Ctrl+V: the end key and the restore wait for it; one that never reads
// it within 5 s is told, and the user's clipboard is back at once.
TEST(Paste, TheEndKeyAndTheRestoreWaitForTheTargetToRead)
{
    {
        WholeWay way(Pasting());
        UserCopied(way);
        way.clipboard.pasteAfterLooks = TFakeClipboard::kNeverPastes;
        uint32_t now = 0;
        uint32_t readAt = 0;
        way.keyboard.DuringWait = [&](uint32_t ms) {
            now += ms;
            if (now >= 1500 && !readAt) {
                readAt = now;
                way.clipboard.TargetPastes();
            }
        };
        way.Feed("12345\r");
        EXPECT_EQ(readAt, 1500u);
        EXPECT_EQ(way.Typed(), u"\x16\r");
        EXPECT_EQ(way.log.Lines, std::vector<std::string>{"Sent (pasted): 12345{enter}"});
        // The restore counts from the read, not from Ctrl+V.
        EXPECT_EQ(way.clipboard.Calls.back(), "after 500");
        EXPECT_EQ(way.clipboard.Text(), u"12345");
        ASSERT_TRUE(way.clipboard.Fire());
        EXPECT_EQ(way.clipboard.Formats, (std::vector<TClipboardFormat>{kUserText, kUserPicture}));
    }
    {
        WholeWay way(Pasting());
        UserCopied(way);
        way.clipboard.pasteAfterLooks = TFakeClipboard::kNeverPastes;
        way.Feed("12345\r");
        way.Feed("678\r");
        // No end key after a paste nobody took; the next packet pastes
        // again (and is not taken either).
        EXPECT_EQ(way.Typed(), u"\x16\x16");
        EXPECT_EQ(way.seat.announced, (Lines{"Not typed: the window did not paste within 5 s: 12345{enter}",
                                             "Not typed: the window did not paste within 5 s: 678{enter}"}));
        EXPECT_TRUE(way.log.Lines.empty());
        EXPECT_EQ(way.clipboard.Formats, (std::vector<TClipboardFormat>{kUserText, kUserPicture}));
        EXPECT_FALSE(way.clipboard.TimerWaits());
        uint32_t waited = 0;
        for (uint32_t ms : way.Pauses()) waited += ms;
        EXPECT_EQ(waited, 2 * kPasteTakeLimitMs);
    }
}

// The end key after a paste goes only to the packet's window, as the keys
// after a key delay's pause do: another window in front when the text was
// taken makes it wait; the window closed meanwhile, it is not typed.
TEST(Paste, TheEndKeyKeepsToThePacketsWindow)
{
    const struct {
        const char* Name;
        bool Closes;
        std::u16string Typed;
        Lines Log;
        Lines Announced;
    } cases[] = {
        {"back in front",
         false,
         u"\x16\r",
         {"Waiting for the window of the packet being typed", "Sent (pasted): 12345{enter}"},
         {}},
        {"closed",
         true,
         u"\x16",
         {"Waiting for the window of the packet being typed"},
         {"Not typed: the window closed after 5 of 6 characters: {enter}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WholeWay way(Pasting());
        UserCopied(way);
        way.clipboard.pasteAfterLooks = 20;
        uint32_t now = 0;
        std::u16string typedWhileAway;
        way.keyboard.DuringWait = [&](uint32_t ms) {
            const uint32_t before = now;
            now += ms;
            const auto reached = [&](uint32_t t) { return before < t && now >= t; };
            // Another window comes in front while the target reads.
            if (reached(100))
                way.seat.place = {true, RecordingSeat::WindowNo(2), false, {"Chat", "chat.exe"}};
            if (reached(1000)) typedWhileAway = way.Typed();
            if (reached(2000)) {
                if (c.Closes)
                    way.seat.closed.insert(RecordingSeat::WindowNo(1));
                else
                    way.seat.place = RecordingSeat::ReceiverInFront();
            }
        };
        way.Feed("12345\r");
        EXPECT_EQ(typedWhileAway, u"\x16");
        EXPECT_EQ(way.Typed(), c.Typed);
        EXPECT_EQ(way.log.Lines, c.Log);
        EXPECT_EQ(way.seat.announced, c.Announced);
        // The text was taken: the user's clipboard comes back after it.
        ASSERT_TRUE(way.clipboard.Fire());
        EXPECT_EQ(way.clipboard.Formats, (std::vector<TClipboardFormat>{kUserText, kUserPicture}));
    }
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
    // Nothing can paste it now: it is given back at once.
    EXPECT_FALSE(way.clipboard.TimerWaits());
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

// Two instances (a scanner's and a scale's) paste within the restore
// time: the second does not take the first one's packet for the user's
// content; the user's formats come back whole whichever timer runs first.
TEST(Paste, TwoInstancesLeaveTheUsersClipboard)
{
    const TClipboardFormat kUserPrivate{0xC123, std::string("\x01\x00private", 9)};
    const std::vector<TClipboardFormat> user{kUserText, kUserPicture, kUserPrivate};
    const std::vector<TPacketPart> scan{{false, u"8237059736947"}, {true, u"{enter}"}};
    const std::vector<TPacketPart> weight{{false, u"12.345"}, {true, u"{tab}"}};
    const struct {
        const char* Name;
        bool ScannerHangs;
        uint32_t ScannerRestoreMs;
        bool ScaleFirst; // the scale's timer runs before the scanner's
        std::u16string ScaleTyped;
        std::vector<TClipboardFormat> After;
    } cases[] = {
        {"scanner's timer first", false, 500, false, u"\x16\t", user},
        {"scale's timer first", false, 500, true, u"\x16\t", user},
        // The scanner keeps nothing (restore 0): its packet is not the
        // user's, and stays.
        {"scanner never restores",
         false,
         0,
         true,
         u"\x16\t",
         {{TFakeClipboard::kText, TFakeClipboard::Bytes(u"12.345")}}},
        // The scanner does not answer: the scale types by keys and leaves
        // the clipboard to the scanner.
        {"scanner hangs", true, 500, false, u"12.345\t", user},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard keyboard;
        const TTypingPlatform platform(keyboard);
        TFakeClipboard scannerClipboard;
        TFakeClipboard scaleClipboard(scannerClipboard);
        scannerClipboard.Formats = user;
        TPasteTyping scanner(scannerClipboard);
        TPasteTyping scale(scaleClipboard);
        ASSERT_TRUE(scanner.Type(platform, scan, u"^v", 0, c.ScannerRestoreMs));
        scannerClipboard.hung = c.ScannerHangs;
        keyboard.Clear();
        const auto scaleLeft = scale.Type(platform, weight, u"^v", 0, 500);
        if (c.ScannerHangs) {
            EXPECT_FALSE(scaleLeft);
            EXPECT_EQ(scale.Refusal(), TPasteRefusal::OtherInstance);
            TypePacketParts(platform, weight, 0);
        }
        EXPECT_EQ(keyboard.TypedText(), c.ScaleTyped);
        scannerClipboard.hung = false;
        if (c.ScaleFirst) {
            scaleClipboard.Fire();
            scannerClipboard.Fire();
        } else {
            scannerClipboard.Fire();
            scaleClipboard.Fire();
        }
        EXPECT_EQ(scannerClipboard.Formats, c.After);
    }
}

// The owner of the user's content takes longer than the limit to hand it
// over (a large spreadsheet range, a hung program): the packet goes by
// keys, told once, and the user's clipboard is not touched.
TEST(Paste, ASlowOwnerLeavesThePacketToTheKeys)
{
    WholeWay way(Pasting());
    UserCopied(way);
    way.clipboard.slowOwner = true;
    way.Feed("12\r");
    way.Feed("34\r");
    EXPECT_EQ(way.Typed(), u"12\r34\r");
    EXPECT_EQ(way.log.Lines, (Lines{kClipboardSlowLine, "Sent: 12{enter}", "Sent: 34{enter}"}));
    EXPECT_EQ(way.Pauses(), (std::vector<uint32_t>{kClipboardSaveMs, kClipboardSaveMs}));
    EXPECT_EQ(way.clipboard.Formats, (std::vector<TClipboardFormat>{kUserText, kUserPicture}));
    EXPECT_EQ(std::count(way.clipboard.Calls.begin(), way.clipboard.Calls.end(), "open"), 0);
    // Once it hands its content over, packets are pasted again.
    way.clipboard.slowOwner = false;
    way.Feed("56\r");
    EXPECT_EQ(way.log.Lines.back(), "Sent (pasted): 56{enter}");
}

// What the user copies between our copy of the clipboard and our text
// going there is what comes back; and the program ending before the
// restore gives it back then.
TEST(Paste, TheUsersLatestContentComesBackAlsoAtTheEnd)
{
    WholeWay way(Pasting());
    UserCopied(way);
    way.clipboard.AfterCopy = [&] { way.clipboard.SetByOther(u"copied just now"); };
    way.Feed("12345\r");
    EXPECT_EQ(std::count(way.clipboard.Calls.begin(), way.clipboard.Calls.end(), "copy"), 2);
    EXPECT_EQ(way.clipboard.Text(), u"12345");
    ASSERT_TRUE(way.clipboard.TimerWaits());
    way.delivery.reset();
    EXPECT_EQ(way.clipboard.Text(), u"copied just now");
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
