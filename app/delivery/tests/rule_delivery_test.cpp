// Rules on the packet's whole way: what a bad rule stops, the time a packet
// that waited keeps, what the typed packet tells of its rule, repeats.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/delivery/tests/whole_way_fixture.h"
#include "tools/testsupport/packets/manual_clock.h"

namespace {

using Lines = std::vector<std::string>;

// The end marker 0D is a carriage return, so each \r fed below closes a packet, and the {enter}
// typed after it comes back from Typed() as \r.
TSettings WithRules(std::vector<std::string> rules, std::string noRuleMatch = "")
{
    TSettings s;
    s.EndMarker = "0D";
    s.EndKeys = "{enter}";
    s.Rules = std::move(rules);
    s.NoRuleMatch = std::move(noRuleMatch);
    return s;
}

TEST(RuleDelivery, ABadRuleIsToldOnceAndItsPacketsAreIgnoredWhileItStands)
{
    WholeWay way(WithRules({"(\\d+) => $1", "(a)(b) => $3", "x => ${date YYYY}"}, "Skip"));
    way.delivery->TellProblems();
    EXPECT_EQ(way.seat.announced,
              (Lines{"Rules is not valid: rule 2: $3 names no group (the pattern has 2)",
                     "Rules is not valid: rule 3: unknown picture \"YYYY\" in ${date YYYY}",
                     "NoRuleMatch must be Type or Ignore, not \"Skip\""}));
    // 12 fits rule 1, which has no fault of its own, yet it is ignored too: while the settings are
    // not valid no rule runs, and the packet is not typed as it came either.
    way.Feed("12\rab\r");
    EXPECT_EQ(way.Typed(), u"");
    EXPECT_EQ(way.log.Lines, (Lines{"Ignored: 12", "Ignored: ab"}));

    // Mended, the packets after go.
    way.delivery->Configure(WithRules({"(\\d+) => <$1>"}));
    way.Feed("12\r");
    EXPECT_EQ(way.Typed(), u"<12>\r");
}

TEST(RuleDelivery, APacketThatWaitedForItsWindowKeepsTheTimeItArrived)
{
    WholeWay way(WithRules({"(.+) => ${time HH:mm:ss.fff} $1"}));
    way.facts.OffsetMinutes = 60; // local time: an hour after UTC
    // Our own window in front blocks typing, so both packets queue. The first arrives at 2 s and
    // the second at 5 s, hence stamps three seconds apart; the further 60 s before Resume must
    // show in neither.
    way.seat.place = {true, RecordingSeat::WindowNo(3), true, {"SerWedge", "SerWedge.exe"}};
    way.Wait(2000);
    way.Feed("a\r");
    way.Wait(3000);
    way.Feed("b\r");
    way.Wait(60000);
    EXPECT_EQ(way.Typed(), u"");
    way.seat.place = RecordingSeat::ReceiverInFront();
    way.delivery->Resume();
    EXPECT_EQ(way.Typed(), u"10:05:09.042 a\r10:05:12.042 b\r");
}

TEST(RuleDelivery, TheTypedPacketTellsItsRuleAndWhatEachGroupCaptured)
{
    // Rule 1 matches neither packet, so the 2 told below shows that rules count from 1. Group 4 is
    // optional and takes no part here, which is told as false with an empty text.
    WholeWay way(WithRules({"^x => x", "^(?<status>S [SD])\\s+(-?[\\d.]+)\\s+(\\S+)(!)? => $2{TAB}$3"}));
    EXPECT_FALSE(way.delivery->LastRule());
    way.Feed("S S     0.125 kg\r");
    ASSERT_TRUE(way.delivery->LastRule());
    const TRuleFields& fields = *way.delivery->LastRule();
    EXPECT_EQ(fields.Rule, 2u);
    const std::vector<TRuleFields::TGroup> expected = {
        {1, "status", true, "S S"}, {2, "", true, "0.125"}, {3, "", true, "kg"}, {4, "", false, ""}};
    EXPECT_EQ(fields.Groups, expected);

    // A packet typed without a rule has none.
    way.Feed("other\r");
    EXPECT_EQ(way.Typed(), u"0.125\tkg\rother\r");
    EXPECT_FALSE(way.delivery->LastRule());
}

TEST(RuleDelivery, ARepeatIsTheSamePacketThroughTheSameRuleWhateverItsTimeAndCounter)
{
    // The second 5 comes 500 ms after the first, inside the 2000 ms window. Typed, it would read
    // 2:5, so comparing typed texts would miss the repeat. A skipped packet uses up no number: 6
    // gets 2.
    TSettings s = WithRules({"^(\\d+)$ => ${seq}:$1"});
    s.SkipRepeats = 2000;
    WholeWay way(s);
    way.Feed("5\r");
    way.Wait(500);
    way.Feed("5\r");
    way.Wait(500);
    way.Feed("6\r");
    EXPECT_EQ(way.Typed(), u"1:5\r2:6\r");
    EXPECT_EQ(way.log.Lines,
              (Lines{"Sent (rule 1): 5{enter}", "Ignored: repeat of 5", "Sent (rule 1): 6{enter}"}));
}

TEST(RuleDelivery, DeviceKeyStringsReadTheDevicesDataButNeverTheProgramsOwnText)
{
    // In key strings + stands for Shift, so a profile named A+B shows that text a rule inserts is
    // typed literally, while {TAB} from the device becomes a key.
    TSettings s = WithRules({"^(.+)$ => ${profile}$1"});
    s.DeviceKeyStrings = true;
    WholeWay way(s);
    way.delivery->SetSource("A+B", "COM3");
    way.Feed("x{TAB}y\r");
    EXPECT_EQ(way.Typed(), u"A+Bx\ty\r");
}

} // namespace
