// Where a packet's keys may go: not while the workstation is locked or
// another desktop is in front, not into our own windows, only into a window
// that TargetWindow matches, and a packet's rest only into the window of
// its first key. Received data waits meanwhile, in order, and is told once
// per wait.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/delivery/tests/whole_way_fixture.h"

namespace {

using Lines = std::vector<std::string>;

TSettings Settings(uint32_t keyDelay = 0, std::string target = "")
{
    TSettings s;
    s.EndMarker = "0D";
    s.EndKeys = "{enter}";
    s.KeyDelay = keyDelay;
    s.TargetWindow = std::move(target);
    return s;
}

TTypingPlace Locked()
{
    TTypingPlace p;
    p.UserDesktop = false;
    return p;
}

TTypingPlace OtherInFront()
{
    return {true, RecordingSeat::WindowNo(2), false, {"Chat", "chat.exe"}};
}

TTypingPlace OursInFront()
{
    return {true, RecordingSeat::WindowNo(3), true, {"SerWedge", "SerWedge.exe"}};
}

// The receiver, where another instance's packet stands still.
TTypingPlace KeptByAnotherInstance()
{
    TTypingPlace p = RecordingSeat::ReceiverInFront();
    p.KeptByOther = true;
    return p;
}

// A packet that cannot start waits with those after it, takes the link's
// hold, says why once, and goes, in order, once the way is free.
TEST(WhereKeysGo, PacketsWaitUntilTheWayIsFreeThenGoInOrder)
{
    const struct {
        const char* Name;
        TSettings Settings;
        TTypingPlace Blocked;
        const char* Why;
    } cases[] = {
        {"locked", Settings(), Locked(), "Waiting: the workstation is locked"},
        {"our own window", Settings(), OursInFront(), "Waiting: a SerWedge window is in front"},
        {"another instance's packet stands still there", Settings(), KeptByAnotherInstance(),
         "Waiting: another SerWedge is typing"},
        {"caption rule", Settings(0, "^Receiver$"), OtherInFront(), "Waiting for ^Receiver$"},
        {"program rule", Settings(0, "exe:RECEIVER.exe"), OtherInFront(), "Waiting for exe:RECEIVER.exe"},
        // A rule that cannot be used lets nothing through until mended.
        {"broken rule", Settings(0, "^Receiver("), RecordingSeat::ReceiverInFront(),
         "Waiting for ^Receiver("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WholeWay way(c.Settings);
        way.seat.place = c.Blocked;
        way.Feed("12\r34\r");
        way.Feed("56\r");
        EXPECT_EQ(way.Typed(), u"");
        EXPECT_EQ(way.delivery->Waiting(), 3u);
        EXPECT_EQ(way.seat.receivedHolds, 1);
        EXPECT_EQ(way.log.Lines, Lines{c.Why});
        EXPECT_EQ(way.seat.tooltips, Lines{c.Why});

        // Nothing changed that matters: still waiting, told no more.
        way.delivery->Resume();
        EXPECT_EQ(way.Typed(), u"");
        EXPECT_EQ(way.log.Lines, Lines{c.Why});

        way.seat.place = RecordingSeat::ReceiverInFront();
        if (std::string(c.Name) == "broken rule") {
            way.delivery->Configure(Settings(0, "^Receiver$"));
        }
        way.delivery->Resume();
        EXPECT_EQ(way.Typed(), u"12\r34\r56\r");
        EXPECT_EQ(way.log.Lines, (Lines{c.Why, "Sent: 12{enter}", "Sent: 34{enter}", "Sent: 56{enter}"}));
        EXPECT_EQ(way.seat.tooltips, (Lines{c.Why, ""}));
        EXPECT_EQ(way.delivery->Waiting(), 0u);
        EXPECT_EQ(way.seat.receivedHolds, 0);
    }
}

TEST(WhereKeysGo, ABrokenTargetRuleIsTold)
{
    WholeWay way(Settings(0, "exe:"));
    way.delivery->TellProblems();
    EXPECT_EQ(way.seat.announced,
              Lines{"TargetWindow is not valid: exe: names no program file (exe:NAME.exe)"});
}

// The typing lock is tried, never waited for: while another instance holds
// it the packets wait as for any other reason, with received data held and
// the user's commands free, and go once it is free.
TEST(WhereKeysGo, PacketsWaitWhileAnotherInstanceHoldsTheTypingLock)
{
    WholeWay way(Settings());
    way.seat.otherHoldsTheTurn = true;
    way.Feed("12\r34\r");
    EXPECT_EQ(way.Typed(), u"");
    EXPECT_EQ(way.delivery->Waiting(), 2u);
    EXPECT_EQ(way.seat.receivedHolds, 1);
    EXPECT_EQ(way.seat.commandHolds, 0);
    EXPECT_FALSE(way.delivery->Typing());
    EXPECT_EQ(way.log.Lines, Lines{"Waiting: another SerWedge is typing"});
    EXPECT_EQ(way.seat.tooltips, Lines{"Waiting: another SerWedge is typing"});

    way.delivery->Resume();
    EXPECT_EQ(way.Typed(), u"");

    way.seat.otherHoldsTheTurn = false;
    way.delivery->Resume();
    EXPECT_EQ(way.Typed(), u"12\r34\r");
    EXPECT_EQ(way.log.Lines,
              (Lines{"Waiting: another SerWedge is typing", "Sent: 12{enter}", "Sent: 34{enter}"}));
    EXPECT_EQ(way.seat.receivedHolds, 0);
    EXPECT_FALSE(way.seat.turnHeld);
}

// The place is looked at again once the lock is held: a target that went
// to the back meanwhile gets nothing, and the packet stays at the head of
// the queue, the lock let go, until the target is back.
TEST(WhereKeysGo, ThePlaceIsLookedAtAgainOnceTheTypingLockIsHeld)
{
    const struct {
        const char* Name;
        TSettings Settings;
        TTypingPlace InFrontWhenTheLockComes;
        const char* Why;
    } cases[] = {
        {"the target went to the back", Settings(0, "^Receiver$"), OtherInFront(), "Waiting for ^Receiver$"},
        {"the workstation was locked", Settings(), Locked(), "Waiting: the workstation is locked"},
        {"a SerWedge window came in front", Settings(), OursInFront(),
         "Waiting: a SerWedge window is in front"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WholeWay way(c.Settings);
        way.seat.onTurn = [&] {
            way.seat.place = c.InFrontWhenTheLockComes;
            way.seat.onTurn = nullptr;
        };
        way.Feed("12\r");
        way.Feed("34\r");
        EXPECT_EQ(way.Typed(), u"");
        EXPECT_EQ(way.delivery->Waiting(), 2u);
        EXPECT_FALSE(way.seat.turnHeld);
        EXPECT_EQ(way.log.Lines, Lines{c.Why});

        way.seat.place = RecordingSeat::ReceiverInFront();
        way.delivery->Resume();
        EXPECT_EQ(way.Typed(), u"12\r34\r");
        EXPECT_EQ(way.log.Lines, (Lines{c.Why, "Sent: 12{enter}", "Sent: 34{enter}"}));
    }
}

// Without a rule, nothing asks which program owns the window in front
// (that opens another process at every packet).
TEST(WhereKeysGo, WithoutARuleAnyWindowButOursTakesThePacket)
{
    WholeWay way(Settings());
    way.seat.place = OtherInFront();
    way.Feed("12\r");
    EXPECT_EQ(way.Typed(), u"12\r");
    EXPECT_EQ(way.log.Lines, Lines{"Sent: 12{enter}"});
    EXPECT_TRUE(way.seat.tooltips.empty());
    EXPECT_EQ(way.seat.factsAsked, 0);
}

// The key delay's pauses at 250 ms with a script of what happens on the
// desktop at which time; what was typed at each pause is kept.
struct Script {
    explicit Script(WholeWay& w) : way(w) {}
    WholeWay& way;
    uint32_t now = 0;
    std::vector<std::pair<uint32_t, std::function<void()>>> at;
    std::vector<std::pair<uint32_t, size_t>> typedAt; // time, characters typed then

    void Install()
    {
        way.keyboard.DuringWait = [this](uint32_t ms) {
            now += ms;
            typedAt.push_back({now, way.Typed().size()});
            for (auto& [when, what] : at)
                if (what && now >= when) {
                    what();
                    what = nullptr;
                }
        };
    }
    size_t TypedAt(uint32_t time) const
    {
        size_t typed = 0;
        for (const auto& [when, count] : typedAt)
            if (when <= time) typed = count;
        return typed;
    }
};

// The other window in front during a pause: it gets nothing, the packet
// stands still and ends, whole with its end key, once its window is back.
// The same for a lock in the middle: it resumes with its next key.
TEST(WhereKeysGo, APacketStandsStillWhileItsWindowIsAwayAndEndsWhenItIsBack)
{
    const struct {
        const char* Name;
        TTypingPlace Away;
        const char* Why;
    } cases[] = {
        {"another window", OtherInFront(), "Waiting for the window of the packet being typed"},
        {"our own window", OursInFront(), "Waiting for the window of the packet being typed"},
        {"locked", Locked(), "Waiting: the workstation is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WholeWay way(Settings(250));
        Script script(way);
        script.at.push_back({1300, [&] { way.seat.place = c.Away; }});
        script.at.push_back({5000, [&] { way.seat.place = RecordingSeat::ReceiverInFront(); }});
        script.Install();
        way.Feed("4006381333931\r");

        EXPECT_EQ(way.Typed(), u"4006381333931\r");
        EXPECT_EQ(way.log.Lines, (Lines{c.Why, "Sent: 4006381333931{enter}"}));
        EXPECT_EQ(way.seat.tooltips, (Lines{c.Why, ""}));
        // Six keys by 1.3 s, then none until the window was back at 5 s.
        EXPECT_EQ(script.TypedAt(1500), 6u);
        EXPECT_EQ(script.TypedAt(5000), 6u);
        EXPECT_EQ(way.seat.receivedHolds, 0);
    }
}

// While a packet stands still it lets the typing lock go and keeps its
// window from the other instances' packets; it takes the lock again before
// its next key, and waits while another instance holds it.
TEST(WhereKeysGo, AStandingPacketLetsTheTypingLockGoAndKeepsItsWindow)
{
    WholeWay way(Settings(250));
    Script script(way);
    std::vector<std::string> standing;
    const auto look = [&] {
        standing.push_back(std::string(way.seat.turnHeld ? "lock held" : "lock free") +
                           (way.seat.kept.count(RecordingSeat::WindowNo(1)) ? ", window kept" : ""));
    };
    script.at.push_back({1300, [&] { way.seat.place = OtherInFront(); }});
    script.at.push_back({2000, look});
    script.at.push_back({3000, [&] {
                             way.seat.otherHoldsTheTurn = true;
                             way.seat.place = RecordingSeat::ReceiverInFront();
                         }});
    script.at.push_back({3500, look});
    script.at.push_back({4000, [&] { way.seat.otherHoldsTheTurn = false; }});
    script.Install();
    way.Feed("4006381333931\r");

    EXPECT_EQ(way.Typed(), u"4006381333931\r");
    EXPECT_EQ(standing, (std::vector<std::string>{"lock free, window kept", "lock free, window kept"}));
    EXPECT_EQ(script.TypedAt(3990), 6u);
    EXPECT_EQ(way.log.Lines, (Lines{"Waiting for the window of the packet being typed",
                                    "Waiting: another SerWedge is typing", "Sent: 4006381333931{enter}"}));
    EXPECT_TRUE(way.seat.kept.empty());
    EXPECT_FALSE(way.seat.turnHeld);
}

// Its window closed while the packet stood still: the rest goes nowhere,
// and the next packet goes to the window then in front.
TEST(WhereKeysGo, APacketWhoseWindowClosesStopsAndTellsWhatWasNotTyped)
{
    WholeWay way(Settings(250));
    Script script(way);
    script.at.push_back({1800, [&] { way.seat.place = OtherInFront(); }});
    script.at.push_back({3000, [&] { way.seat.closed.insert(RecordingSeat::WindowNo(1)); }});
    script.Install();
    way.Feed("4006381333931\r");

    EXPECT_EQ(way.Typed(), u"40063813");
    EXPECT_EQ(way.seat.announced,
              Lines{"Not typed: the window closed after 8 of 14 characters: 33931{enter}"});
    EXPECT_EQ(way.log.Lines, Lines{"Waiting for the window of the packet being typed"});
    EXPECT_EQ(way.seat.tooltips, (Lines{"Waiting for the window of the packet being typed", ""}));
    EXPECT_FALSE(way.delivery->Typing());

    way.keyboard.DuringWait = nullptr;
    way.Feed("7\r");
    EXPECT_EQ(way.Typed(), u"400638137\r");
    EXPECT_EQ(way.log.Lines.back(), "Sent: 7{enter}");
}

// SkipRepeats: a reading cut short by its window's close was never typed
// whole, so the same reading that follows is typed, not skipped as a repeat.
TEST(WhereKeysGo, AReadingCutShortIsNotARepeatForSkipRepeats)
{
    TSettings settings = Settings(250);
    settings.SkipRepeats = 60000;
    WholeWay way(settings);
    Script script(way);
    script.at.push_back({1800, [&] { way.seat.place = OtherInFront(); }});
    script.at.push_back({3000, [&] { way.seat.closed.insert(RecordingSeat::WindowNo(1)); }});
    script.Install();
    way.Feed("4006381333931\r");
    EXPECT_EQ(way.Typed(), u"40063813");

    way.keyboard.DuringWait = nullptr;
    way.seat.place = RecordingSeat::ReceiverInFront();
    way.Feed("4006381333931\r");
    EXPECT_EQ(way.Typed(), u"400638134006381333931\r");
    EXPECT_EQ(way.log.Lines.back(), "Sent: 4006381333931{enter}");
    // Typed whole now: the next equal reading is a repeat.
    way.Feed("4006381333931\r");
    EXPECT_EQ(way.Typed(), u"400638134006381333931\r");
    EXPECT_EQ(way.log.Lines.back(), "Ignored: repeat of 4006381333931");
}

// A close request while a packet stands still gives the rest up; a packet
// that began with no window in front keeps to none.
TEST(WhereKeysGo, ACloseGivesUpAStandingPacketAndNoWindowBindsNone)
{
    {
        WholeWay way(Settings(250));
        way.seat.closeAfterTurns = 1;
        Script script(way);
        script.at.push_back({1300, [&] { way.seat.place = OtherInFront(); }});
        script.Install();
        way.Feed("4006381333931\r");
        EXPECT_EQ(way.Typed(), u"400638");
        EXPECT_EQ(way.log.Lines,
                  (Lines{"Waiting for the window of the packet being typed",
                         "Not typed: SerWedge is closing after 6 of 14 characters: 1333931{enter}"}));
        EXPECT_TRUE(way.seat.announced.empty());
    }
    {
        WholeWay way(Settings(250));
        way.seat.place.Window = nullptr;
        Script script(way);
        script.at.push_back({1300, [&] { way.seat.place = OtherInFront(); }});
        script.Install();
        way.Feed("12345\r");
        EXPECT_EQ(way.Typed(), u"12345\r");
        EXPECT_EQ(way.log.Lines, Lines{"Sent: 12345{enter}"});
    }
}

// Without a key delay the packet goes in one piece: nothing is asked in
// the middle of it.
TEST(WhereKeysGo, WithoutAKeyDelayThePacketGoesInOnePiece)
{
    WholeWay way(Settings());
    way.Feed("4006381333931\r");
    EXPECT_EQ(way.Typed(), u"4006381333931\r");
    EXPECT_TRUE(way.keyboard.DuringWait == nullptr);
    EXPECT_TRUE(way.seat.tooltips.empty());
}

} // namespace
