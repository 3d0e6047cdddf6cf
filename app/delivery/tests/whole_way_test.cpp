// The packet's whole way, bytes in to keys out: the detector cuts, the
// delivery shapes, reads in the device's encoding, types with the key delay
// and logs. One row per case; a later feature adds its rows here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/delivery/tests/whole_way_fixture.h"

namespace {

// One row of the table, filled by position: CloseAfterPackets stands last and has a default, so
// that only a row that tests closing has to give it. Typed, Log and Pauses are compared whole, so
// an empty list asserts that nothing was logged or that no pause was made.
struct WayCase {
    const char* Name;
    TSettings Settings;
    // The silence that ends a packet counts from its last bytes. In the row without a marker 4999
    // passes after "ab", "c" starts the count anew, and only 4999 + 1 = 5000 after "c" is the
    // packet typed.
    std::vector<WayStep> Steps;
    // Enter shows as \r and Tab as \t. A paste shows as its keystroke, not its text: Ctrl+V is
    // \x16, and Shift+Insert leaves no character at all.
    std::u16string Typed;         // what the focused window received
    // The packet stands here in the device's own bytes, whatever its encoding: é from a 1252
    // device is the single byte E9 in the log, though it is typed as U+00E9.
    std::vector<std::string> Log; // the log lines, in order
    // Pauses lie between keys, none before the first: "ab{tab}" with a delay of 30 is three keys
    // and so {30, 30}.
    std::vector<uint32_t> Pauses; // the key delay's pauses, in order
    int CloseAfterPackets = 0;    // a close request waits after so many (0: none)
};

// The marker is written as hex bytes, "0D0A" for CR LF. Without endKeys nothing is typed after the
// data, so the expected text of such a row has no final \r or \t.
TSettings With(std::string marker, std::string endKeys = "")
{
    TSettings s;
    s.EndMarker = std::move(marker);
    s.EndKeys = std::move(endKeys);
    return s;
}

// The end key is always {enter} here, so each packet typed in these rows ends in \r.
TSettings WithEncoding(std::string marker, std::string encoding)
{
    TSettings s = With(std::move(marker), "{enter}");
    s.Encoding = std::move(encoding);
    return s;
}

// Lets a row set further fields inside the initializer list: the settings come by value, the
// change works on that copy, and the copy is returned.
template <class TChange>
TSettings Changed(TSettings s, TChange change)
{
    change(s);
    return s;
}

const std::vector<WayCase>& Cases()
{
    // Built once, at the first call. Some literals are split after a hex escape because the escape
    // takes every hex digit that follows: "\xA9b" in one piece would read the b as part of the
    // number.
    static const std::vector<WayCase> cases = {
        {"MarkerCutsPacketsAcrossBlocks",
         With("0D0A", "{enter}"),
         {Arrive("12\r"), Arrive("\n34\r\n")},
         u"12\r34\r",
         {"Sent: 12{enter}", "Sent: 34{enter}"},
         {}},
        {"SilenceEndsAPacketWithoutMarker",
         With("0D", "{tab}"),
         {Arrive("ab"), Wait(4999), Arrive("c"), Wait(4999), Wait(1)},
         u"abc\t",
         {"Sent: abc{tab}"},
         {}},
        {"BlanksAroundAreTrimmedAndAnEmptyPacketIsNotSent",
         With("0D", "{enter}"),
         {Arrive(" \t12\t34 \r"), Arrive("  \r")},
         u"12\t34\r",
         {"Sent: 12\t34{enter}", "(empty string not sent)"},
         {}},
        {"FilterIgnoresPacketsWithoutAMatch",
         Changed(With("0D", "{enter}"), [](TSettings& s) { s.Filter = "^W[0-9]+"; }),
         {Arrive("W12\rX34\r")},
         u"W12\r",
         {"Sent: W12{enter}", "Ignored: X34"},
         {}},
        {"ExtractTypesTheFirstGroup",
         Changed(With("0D", "{enter}"), [](TSettings& s) { s.Extract = "ST,GS,\\s*([0-9.]+)"; }),
         {Arrive("ST,GS,  12.50 kg\rno weight\r")},
         u"12.50\r",
         {"Sent: 12.50{enter}", "Ignored: no weight"},
         {}},
        {"TranslateAndPrefixBecomeKeys",
         Changed(With("0D", "{enter}"),
                 [](TSettings& s) {
                     // The prefix is typed before the data, and the comma (2C) becomes a Tab key:
                     // "a,b" gives ID:, a, Tab, b and then Enter.
                     s.Prefix = "ID:";
                     s.Translate = {"2C={TAB}"};
                 }),
         {Arrive("a,b\r")},
         u"ID:a\tb\r",
         {"Sent: ID:a{TAB}b{enter}"},
         {}},
        {"PasteGoesThroughTheClipboardThenTheEndKey",
         Changed(With("0D", "{enter}"), [](TSettings& s) { s.TypingMethod = "Paste"; }),
         {Arrive("12345\r")},
         u"\x16\r",
         {"Sent (pasted): 12345{enter}"},
         {50}},
        {"PasteTypesKeyStringPartsBetweenPastes",
         Changed(With("0D", "{enter}"),
                 [](TSettings& s) {
                     // Lower case here and "Paste" in the row above: both must choose pasting.
                     s.TypingMethod = "paste";
                     s.PasteKeys = "+{INS}";
                     s.Prefix = "ID:";
                     s.Translate = {"2C={TAB}"};
                     // The steps are I, D, :, paste a, Tab, paste b and Enter; seven steps have
                     // six gaps, each of 30. The row above, which sets no delay, expects 50
                     // between its paste and the end key.
                     s.KeyDelay = 30;
                 }),
         {Arrive("a,b\r")},
         u"ID:\t\r",
         {"Sent (pasted): ID:a{TAB}b{enter}"},
         {30, 30, 30, 30, 30, 30}},
        {"KeysOnlyLeavesOutACharacterWithNeitherKeyNorCode",
         Changed(WithEncoding("0D", "UTF-8"), [](TSettings& s) { s.TypingMethod = "KeysOnly"; }),
         {Arrive("a\xCE\xA9"
                 "b\r")},
         u"ab\r",
         {"Sent: a\xCE\xA9"
          "b{enter} (1 character without a key, not typed)"},
         {}},
        {"DeviceKeyStringsAreReadAsKeyStrings",
         Changed(With("0D"), [](TSettings& s) { s.DeviceKeyStrings = true; }),
         {Arrive("+a{TAB}b\r")},
         u"A\tb",
         {"Sent: +a{TAB}b"},
         {}},
        {"Windows1252IsReadAsSuch",
         WithEncoding("0D", "1252"),
         {Arrive("caf\xE9\r")},
         u"caf\u00E9\r",
         {"Sent: caf\xE9{enter}"},
         {}},
        {"Utf8IsReadAndItsBadBytesAreLeftOut",
         WithEncoding("0D", "UTF-8"),
         {Arrive("caf\xC3\xA9\r"), Arrive("x\xFFy\r")},
         u"caf\u00E9\rxy\r",
         {"Sent: caf\xC3\xA9{enter}", "Sent: x\xFFy{enter} (1 byte not valid UTF-8, not typed)"},
         {}},
        // 83 5C is one character whose second byte is the marker; the
        // marker that ends the packet is part of it, as a printable one is.
        {"ShiftJisKeepsTheMarkerByteInsideACharacter",
         WithEncoding("5C", "932"),
         {Arrive("\x83\x5C\x93\x8C\x5C")},
         u"\u30BD\u6771\\\r",
         {"Sent: \x83\x5C\x93\x8C\x5C{enter}"},
         {}},
        {"KeyDelaySpacesEveryKeyButTheFirst",
         Changed(With("0D", "{tab}"), [](TSettings& s) { s.KeyDelay = 30; }),
         {Arrive("ab\r")},
         u"ab\t",
         {"Sent: ab{tab}"},
         {30, 30}},
        {"ControlBytesAreNotTypedAndCounted",
         With("0D0A", "{enter}"),
         {Arrive(std::string("1\x03"
                             "2\x16"
                             "3\r\n"))},
         u"123\r",
         {"Sent: 1\x03"
          "2\x16"
          "3{enter} (2 control characters not typed)"},
         {}},
        // The byte that finds the buffer full goes with it; the packet
        // after the next marker is whole.
        {"AFullBufferIsDroppedAndTold",
         With("0D"),
         {Arrive(std::string(16384, 'x')), Arrive("y\rz\r")},
         u"z",
         {"Dropped: 16384 bytes without an end of packet", "(empty string not sent)", "Sent: z"},
         {}},
        // Rules: the first that matches types its template; NoRuleMatch
        // says what becomes of the others; the log names the rule.
        {"RulesTypeOnlyStableWeightsOfAnMtSicsBalance",
         Changed(With("0D0A", "{ENTER}"),
                 [](TSettings& s) {
                     // Only "S S" lines match. Group 1 is the weight, brought to three decimals
                     // (-1.5 becomes -1.500), and group 2 the unit, so the typed text is weight,
                     // Tab, unit, Enter.
                     s.Rules = {"^S S\\s+(-?[\\d.]+)\\s+(\\S+) => ${1:number 0.000}{TAB}$2"};
                     s.NoRuleMatch = "Ignore";
                 }),
         {Arrive("S D     0.120 g\r\nS S     0.125 g\r\nS S    -1.5 kg\r\nS I\r\n")},
         u"0.125\tg\r-1.500\tkg\r",
         {"Ignored: no rule matches: S D     0.120 g", "Sent (rule 1): S S     0.125 g{ENTER}",
          "Sent (rule 1): S S    -1.5 kg{ENTER}", "Ignored: no rule matches: S I"},
         {}},
        {"TheFirstMatchingRuleWinsAndOthersAreTypedAsTheyAre",
         Changed(With("0D", "{enter}"),
                 [](TSettings& s) {
                     // The 13 digits match both rules and the earlier one wins; 42 matches only
                     // the second. "abc" matches neither and is typed unchanged, as NoRuleMatch is
                     // not set here.
                     s.Rules = {"^(\\d{13})$ => EAN $1", "^(\\d+)$ => NUM $1"};
                 }),
         {Arrive("4006381333931\r42\rabc\r")},
         u"EAN 4006381333931\rNUM 42\rabc\r",
         {"Sent (rule 1): 4006381333931{enter}", "Sent (rule 2): 42{enter}", "Sent: abc{enter}"},
         {}},
        {"DataAnItemCannotFormatIsNotTyped",
         Changed(With("0D", "{enter}"),
                 [](TSettings& s) {
                     // "12a" matches rule 2 but is no number, so the packet is dropped rather than
                     // typed as it came. 1.005 must give 1.01: the nearest binary double lies just
                     // below 1.005, so rounding that value would give 1.00.
                     s.Rules = {"x => y", "^(\\S+) => ${1:number 0.00}"};
                 }),
         {Arrive("12a\r1.005\r")},
         u"1.01\r",
         {"Ignored: rule 2: \"12a\" is not a number", "Sent (rule 2): 1.005{enter}"},
         {}},
        {"TheDeviceDataOfItemsIsTypedAsTextAndTranslated",
         Changed(With("0D", "{enter}"),
                 [](TSettings& s) {
                     s.Translate = {"2C={TAB}"};
                     // The template's own +{TAB} is a key string, Shift+Tab, and leaves no
                     // character in the expected text. The + and {ENTER} that come in with $1 are
                     // device data and are typed literally, while its comma still becomes a Tab.
                     // $$ is one dollar sign.
                     s.Rules = {"^ID:(.*)$ => +{TAB}$1|$$"};
                 }),
         {Arrive("ID:+a{ENTER},~\r")},
         u"+a{ENTER}\t~|$\r",
         {"Sent (rule 1): ID:+a{ENTER},~{enter}"},
         {}},
        {"RulesSeeThePacketAsFilterAndExtractLeaveIt",
         Changed(With("0D", "{enter}"),
                 [](TSettings& s) {
                     s.Filter = "^ST,";
                     s.Extract = "ST,GS,(.*)";
                     // $` is the text before the match. Extract leaves "+  12.345kg", the match
                     // starts at the 1, and so $` is "+  "; were the rule given the whole packet,
                     // "ST,GS," would be typed too. The log still shows the whole packet.
                     s.Rules = {"(\\d\\S*)kg$ => $`[$1]"};
                 }),
         {Arrive("US,GS,+1.5kg\rST,GS,+  12.345kg\r")},
         u"+  [12.345]\r",
         {"Ignored: US,GS,+1.5kg", "Sent (rule 1): ST,GS,+  12.345kg{enter}"},
         {}},
        {"ScanTimeCounterAndSourceAreTheRulesItems",
         Changed(With("0D", "{enter}"),
                 [](TSettings& s) {
                     // The packet "x" takes number 2 although its template does not show it, so
                     // "cd" is #3. The clock moves only by the Waits: 07.042 + 1.500 + 0.250 =
                     // 08.792.
                     s.Rules = {"^x => -", "^(.+)$ => ${date yyyy-MM-dd} ${time HH:mm:ss.fff} #${seq} "
                                           "${profile}@${port}/${computer}: $1"};
                 }),
         {Arrive("ab\r"), Wait(1500), Arrive("x\r"), Wait(250), Arrive("cd\r")},
         u"2026-12-18 09:05:07.042 #1 Scale@COM3/DESK-12: ab\r-\r"
         u"2026-12-18 09:05:08.792 #3 Scale@COM3/DESK-12: cd\r",
         {"Sent (rule 2): ab{enter}", "Sent (rule 1): x{enter}", "Sent (rule 2): cd{enter}"},
         {}},
        {"ACloseDuringAPacketEndsTheTyping",
         With("0D", "{enter}"),
         {Arrive("1\r2\r3\r")},
         u"1\r",
         {"Sent: 1{enter}"},
         {},
         1},
    };
    return cases;
}

class WholeWayCase : public testing::TestWithParam<WayCase> {};

// Runs one row through a fresh WholeWay, so no state passes from row to row. After the three
// comparisons it checks that nothing is left behind: no key still down and no hold or turn still
// taken, also when a close cut the typing short.
TEST_P(WholeWayCase, BytesInKeysAndLogLinesOut)
{
    const WayCase& c = GetParam();
    WholeWay way(c.Settings);
    // Has to be set before Run, which plays all the steps. In the closing row three packets arrive
    // at once and only the first is typed; the other two are not logged either.
    if (c.CloseAfterPackets > 0) way.seat.closeAfterTurns = c.CloseAfterPackets;
    way.Run(c.Steps);
    EXPECT_EQ(way.Typed(), c.Typed);
    EXPECT_EQ(way.log.Lines, c.Log);
    EXPECT_EQ(way.Pauses(), c.Pauses);
    EXPECT_TRUE(way.keyboard.KeysDown().empty());
    EXPECT_TRUE(way.seat.announced.empty());
    // Every hold taken for a packet has been let go.
    EXPECT_EQ(way.seat.receivedHolds, 0);
    EXPECT_EQ(way.seat.commandHolds, 0);
    EXPECT_FALSE(way.seat.turnHeld);
}

INSTANTIATE_TEST_SUITE_P(Way, WholeWayCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<WayCase>& info) {
                             // The row's name becomes part of the test's name, so gtest needs it
                             // to be unique and made of letters and digits only.
                             return std::string(info.param.Name);
                         });

} // namespace
