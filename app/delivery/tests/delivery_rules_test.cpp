// The delivery's one-packet-at-a-time rules and what it tells: the holds
// that stand while a packet is typed, the boxes that wait for the keys, the
// hold of the owner's menus and windows, a typing lock taken over, the
// elevated target, the settings that cannot be used.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/delivery/elevated_target.h"
#include "app/delivery/tests/whole_way_fixture.h"

namespace {

TSettings Settings(std::string marker, std::string endKeys, uint32_t keyDelay = 0)
{
    TSettings s;
    s.EndMarker = std::move(marker);
    s.EndKeys = std::move(endKeys);
    s.KeyDelay = keyDelay;
    return s;
}

TEST(DeliveryRules, WhileAPacketIsTypedDataAndCommandsWaitAndTheTurnIsHeld)
{
    WholeWay way(Settings("0D", "{tab}", 10));
    std::vector<std::string> seen;
    way.keyboard.DuringWait = [&](uint32_t) {
        seen.push_back(std::to_string(way.seat.receivedHolds) + std::to_string(way.seat.commandHolds) +
                       (way.seat.turnHeld ? "T" : "-") + (way.delivery->Typing() ? "typing" : "idle"));
    };
    way.Feed("ab\r");
    EXPECT_EQ(seen, (std::vector<std::string>{"11Ttyping", "11Ttyping"}));
    EXPECT_EQ(way.seat.receivedHolds, 0);
    EXPECT_EQ(way.seat.commandHolds, 0);
    EXPECT_FALSE(way.seat.turnHeld);
    EXPECT_FALSE(way.delivery->Typing());
}

// The interpreter's box for an end key that cannot be typed opens only
// once the keys before it have had their settle time; received data waits
// from the post until it has closed.
TEST(DeliveryRules, ABoxOfTheTypingPathWaitsForTheKeysAndHoldsReceivedData)
{
    WholeWay way(Settings("0D", "{nokey}"));
    way.delivery->TellProblems();
    ASSERT_EQ(way.seat.announced.size(), 1u);
    EXPECT_NE(way.seat.announced[0].find("End key"), std::string::npos) << way.seat.announced[0];

    way.Feed("ab\r");
    EXPECT_EQ(way.Typed(), u"ab");
    EXPECT_EQ(way.log.Lines, (std::vector<std::string>{"Sent: ab{nokey}"}));
    EXPECT_TRUE(way.keyboard.MessageBoxes().empty());
    EXPECT_EQ(way.seat.receivedHolds, 1);
    EXPECT_EQ(way.delivery->Boxes().Waiting(), 1u);

    way.Wait(kBoxSettleMs - 1);
    EXPECT_TRUE(way.keyboard.MessageBoxes().empty());
    way.Wait(1);
    ASSERT_EQ(way.keyboard.MessageBoxes().size(), 1u);
    EXPECT_EQ(way.seat.receivedHolds, 0);
    EXPECT_FALSE(way.delivery->Boxes().Busy());
}

TEST(DeliveryRules, NoBoxIsShownOnceTheProgramIsEnding)
{
    WholeWay way(Settings("0D", ""));
    bool shown = false;
    way.delivery->PostBox([&] { shown = true; });
    way.seat.ending = true;
    way.Wait(kBoxSettleMs);
    EXPECT_FALSE(shown);
    EXPECT_EQ(way.seat.receivedHolds, 0);
}

// The tray menu and the Options window take this hold: the silence rule
// does not end a packet into them, and counts its time again once they
// close.
TEST(DeliveryRules, TheOwnersHoldStopsTheDetectorsTimerUntilItEnds)
{
    WholeWay way(Settings("0D", ""));
    way.Feed("ab");
    {
        const TDeliveryHoldPtr menu = way.delivery->Hold();
        const TDeliveryHoldPtr options = way.delivery->Hold();
        EXPECT_EQ(way.seat.receivedHolds, 2);
        way.Wait(20000);
        EXPECT_EQ(way.Typed(), u"");
    }
    EXPECT_EQ(way.seat.receivedHolds, 0);
    way.Wait(4999);
    EXPECT_EQ(way.Typed(), u"");
    way.Wait(1);
    EXPECT_EQ(way.Typed(), u"ab");
}

// An instance that died while typing may have left Shift down: it goes up
// before our keys, and the log says why.
TEST(DeliveryRules, ATypingLockTakenOverLetsTheDeadInstancesModifiersGo)
{
    WholeWay way(Settings("0D", ""));
    way.keyboard.keybd_event(0x10, 0x2A, 0, 0);
    way.keyboard.Clear();
    way.seat.nextTurnAbandoned = true;
    way.Feed("a\r");
    EXPECT_EQ(way.Typed(), u"a");
    EXPECT_EQ(way.log.Lines, (std::vector<std::string>{kTypingLockTakenOverLine, "Sent: a"}));
    EXPECT_TRUE(way.keyboard.KeysDown().empty());
}

TEST(DeliveryRules, AnElevatedTargetIsToldOnceAndTypedAllTheSame)
{
    WholeWay way(Settings("0D", ""));
    int window = 0;
    way.integrity.foreground = &window;
    way.integrity.levels[&window] = FakeIntegrity::kHigh;
    way.Feed("a\rb\r");
    EXPECT_EQ(way.Typed(), u"ab");
    EXPECT_EQ(way.seat.announced, (std::vector<std::string>{kElevatedTargetMessage}));
}

// The end key in force is the settings value, which the window keeps in
// step with its field; a shaping setting that cannot be used ignores every
// packet and is told.
TEST(DeliveryRules, SettingsInForceForTheNextPacket)
{
    WholeWay way(Settings("0D", "{enter}"));
    way.delivery->SetEndKeys("{tab}");
    way.Feed("a\r");
    EXPECT_EQ(way.Typed(), u"a\t");

    TSettings bad = Settings("0D", "{enter}");
    bad.Filter = "(";
    bad.Encoding = "no such encoding";
    way.delivery->Configure(bad);
    way.delivery->TellProblems();
    ASSERT_EQ(way.seat.announced.size(), 2u);
    EXPECT_NE(way.seat.announced[0].find("Encoding"), std::string::npos) << way.seat.announced[0];
    EXPECT_NE(way.seat.announced[1].find("Filter"), std::string::npos) << way.seat.announced[1];
    way.Feed("b\r");
    EXPECT_EQ(way.Typed(), u"a\t");
    EXPECT_EQ(way.log.Lines.back(), "Ignored: b");
}

} // namespace
