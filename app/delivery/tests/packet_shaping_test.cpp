/*
 * Checks the way of a packet from the settings to the words that Try it shows. TPacketShaping is
 * built from settings and turns bytes and an end key into a TShapedPacket, with an outcome and a
 * list of key string and literal parts. ReadShapedPacket then decodes those parts, and
 * DescribeShapedPacket puts the result into words. Most tests are tables of rows run through one
 * or more of these steps. Translate lines are also parsed on their own, as their messages come up
 * again in the shaping problems.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "app/settings/encoding_setting.h"
#include "app/delivery/packet_reading.h"
#include "app/delivery/packet_shaping.h"
#include "app/settings/settings.h"
#include "app/settings/translate_table.h"
#include "app/delivery/typing_preview.h"
#include "tools/testsupport/keys/fake_code_pages.h"
#include "tools/testsupport/keys/fake_keyboard.h"
#include "tools/testsupport/utf8.h"

// Parts as the failure messages show them.
void PrintTo(const TTypingPart& part, std::ostream* os)
{
    *os << (part.IsKeyString ? "Keys(\"" : "Literal(\"") << part.Text << "\")";
}

namespace {

// --- Translate lines ---------------------------------------------------------------

TEST(TranslateTable, ReadsEachByteAndItsKeyStringAsWritten)
{
    std::string problem;
    // Blank lines are skipped and hex digits may be in either case. Only the first = parts byte
    // and key string, and the rest of the line belongs to the keys.
    const auto table = TTranslateTable::Parse({"1D={F8}", "", "  1e = [RS]", "0d=", "ff=+{TAB}"}, problem);
    ASSERT_TRUE(table) << problem;
    ASSERT_TRUE(table->KeysFor(0x1D));
    EXPECT_EQ(*table->KeysFor(0x1D), "{F8}");
    // Blanks around the byte go; the key string keeps its own.
    EXPECT_EQ(*table->KeysFor(0x1E), " [RS]");
    // An empty key string is still an entry: 0D gives a pointer to "", which drops the byte, while
    // 'A' has no entry and gives nullptr.
    EXPECT_EQ(*table->KeysFor(0x0D), "");
    EXPECT_EQ(*table->KeysFor(0xFF), "+{TAB}");
    EXPECT_EQ(table->KeysFor('A'), nullptr);
    EXPECT_FALSE(table->Empty());

    // Having nothing to translate is not a failure: the parse succeeds and the table is empty.
    const auto empty = TTranslateTable::Parse({"", "   "}, problem);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Empty());
}

TEST(TranslateTable, ABadLineIsNamedWithWhatIsWrong)
{
    const struct {
        std::vector<std::string> lines;
        std::string problem;
    } cases[] = {
        {{"1D"}, "line 1: HH=KEYSTRING expected, not 1D"},
        {{"1D={F8}", "1G={F9}"}, "line 2: 1G is not a hexadecimal byte (two digits, 00 to FF)"},
        {{"1={F8}"}, "line 1: 1 is not a hexadecimal byte (two digits, 00 to FF)"},
        {{"11D={F8}"}, "line 1: 11D is not a hexadecimal byte (two digits, 00 to FF)"},
        {{"={F8}"}, "line 1: a byte is missing before ="},
        {{"1d=a", "", "1D=b"}, "line 3: 1D is translated already on line 1"},
        // The key string is read as typing reads it.
        {{"1D={F8}", "1E={ENTR}"}, "line 2: \"{ENTR}\" names no key"},
        {{"1D={TAB -1}"}, "line 1: \"{TAB -1}\": '-1' is not a count from 0 to 65535"},
        {{"1D={TAB x}"}, "line 1: \"{TAB x}\": 'X' is not a valid integer value"},
        {{"1D=a{TAB"}, "line 1: \"{TAB\" has no closing }"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(TTranslateTable::Parse(c.lines, problem)) << c.problem;
        EXPECT_EQ(problem, c.problem);
    }
}

// --- The stages ------------------------------------------------------------------------

TSettings Shaping(std::string prefix, std::vector<std::string> translate, std::string filter,
                  std::string extract, bool deviceKeyStrings = false)
{
    // Settings without a parameter here keep their defaults, so a row with empty arguments tests
    // plain, unshaped typing.
    TSettings s;
    s.Prefix = std::move(prefix);
    s.Translate = std::move(translate);
    s.Filter = std::move(filter);
    s.Extract = std::move(extract);
    s.DeviceKeyStrings = deviceKeyStrings;
    return s;
}

TTypingPart Keys(std::string text)
{
    // True is IsKeyString: "{F8}" in such a part means the key, whereas in a Literal part the
    // braces are characters to type.
    return {true, std::move(text), {}};
}

TTypingPart Literal(std::string text)
{
    return {false, std::move(text), {}};
}

// One row of the table: what goes into Shape and what must come out. The label also becomes the
// test's name, so it has to be unique after its punctuation is replaced.
struct ShapeCase {
    const char* label;
    TSettings settings;
    std::string packet;
    std::string endKeys;
    TPacketOutcome outcome;
    std::vector<TTypingPart> parts;
    // Control bytes dropped from a key string device's text. Rows that leave it out expect 0; the
    // one that sets it loses the raw 16 between b and c.
    size_t notTyped = 0;
};

// The two scale lines differ in their first field, so the filter ^ST, passes this one and ignores
// the next. Both end in CR LF to show that the ends are trimmed.
const std::string kScaleStable = "ST,GS,+  12.345kg\r\n";
const std::string kScaleUnstable = "US,GS,+  12.351kg\r\n";
// The literal is cut after each escape because a hex escape takes every hex digit that follows:
// "\x1D17" would be one escape, not the byte 1D and the text 17.
const std::string kGs1 = "]d2"
                         "0109501101530008"
                         "\x1D"
                         "17251231"
                         "\x1E"
                         "10ABC\r\n";
// The group leaves out the unit. A sign counts only when it touches the digits: in "+  12.345kg"
// blanks follow the plus, so the match starts at the 1 and the group is 12.345.
const char* kScaleNumber = "([+-]?\\d+\\.\\d+)\\s*kg";

const std::vector<ShapeCase> kShapeCases = {
    {"no shaping: as ever",
     TSettings{},
     "  12345\r\n",
     "{enter}",
     TPacketOutcome::Typed,
     {Literal("12345"), Keys("{enter}")}},
    {"no shaping, no end key", TSettings{}, "12345", "", TPacketOutcome::Typed, {Literal("12345")}},
    {"blank packet", Shaping("{F2}", {}, "^ST,", ""), " \r\n", "{enter}", TPacketOutcome::Empty, {}},
    {"filter passes",
     Shaping("", {}, "^ST,", ""),
     kScaleStable,
     "{enter}",
     TPacketOutcome::Typed,
     {Literal("ST,GS,+  12.345kg"), Keys("{enter}")}},
    {"filter ignores", Shaping("", {}, "^ST,", ""), kScaleUnstable, "{enter}", TPacketOutcome::Ignored, {}},
    {"filter and extract: the first group",
     Shaping("", {}, "^ST,", kScaleNumber),
     kScaleStable,
     "{tab}",
     TPacketOutcome::Typed,
     {Literal("12.345"), Keys("{tab}")}},
    {"extract without a group: the whole match",
     Shaping("", {}, "", "\\d+\\.\\d+"),
     kScaleStable,
     "",
     TPacketOutcome::Typed,
     {Literal("12.345")}},
    {"extract finds nothing: ignored",
     Shaping("", {}, "", "\\d+,\\d+"),
     kScaleStable,
     "{enter}",
     TPacketOutcome::Ignored,
     {}},
    {"extract's group took no part: nothing to type",
     Shaping("", {}, "", "kg|(x)"),
     kScaleStable,
     "{enter}",
     TPacketOutcome::Empty,
     {}},
    {"prefix first",
     Shaping("{F2}", {}, "", ""),
     "123",
     "{enter}",
     TPacketOutcome::Typed,
     {Keys("{F2}"), Literal("123"), Keys("{enter}")}},
    {"translate in literal typing",
     Shaping("{F2}", {"1D={F8}", "1E=[RS]"}, "", ""),
     kGs1,
     "{enter}",
     TPacketOutcome::Typed,
     {Keys("{F2}"), Literal("]d20109501101530008"), Keys("{F8}"), Literal("17251231"), Keys("[RS]"),
      Literal("10ABC"), Keys("{enter}")}},
    {"translated to nothing: the byte goes",
     Shaping("", {"1D="}, "", ""),
     "a\x1D"
     "b",
     "",
     TPacketOutcome::Typed,
     {Literal("a"), Literal("b")}},
    {"translate a byte of the edge: trimmed first",
     Shaping("", {"1D={F8}"}, "", ""),
     "\x1D"
     "ab\x1D",
     "",
     TPacketOutcome::Typed,
     {Literal("ab")}},
    {"translate printable bytes",
     Shaping("", {"2C={TAB}"}, "", ""),
     "1,2",
     "",
     TPacketOutcome::Typed,
     {Literal("1"), Keys("{TAB}"), Literal("2")}},
    {"key string device: one key string with the end key",
     Shaping("", {"1D={F8}"}, "", "", true),
     "^a\x1D"
     "b\x16"
     "c",
     "{enter}",
     TPacketOutcome::Typed,
     {Keys("^a{F8}bc{enter}")},
     1},
    {"key string device with a prefix",
     Shaping("+", {}, "", "", true),
     "abc",
     "~",
     TPacketOutcome::Typed,
     {Keys("+"), Keys("abc~")}},
    {"translation runs on the extracted text",
     Shaping("", {"2E=,"}, "", kScaleNumber),
     kScaleStable,
     "",
     TPacketOutcome::Typed,
     {Literal("12"), Keys(","), Literal("345")}},
    {"a bad pattern stops typing",
     Shaping("", {}, "", "(\\d+\\."),
     kScaleStable,
     "{enter}",
     TPacketOutcome::Ignored,
     {}},
    {"a bad translate line stops typing",
     Shaping("", {"1D"}, "", ""),
     "abc",
     "{enter}",
     TPacketOutcome::Ignored,
     {}},
};

// A device's text read as a key string keeps its key string items; only the
// raw control bytes go, and are counted.
TEST(PacketShaping, KeyStringDevicesLoseTheirRawControlBytesOnly)
{
    // Tab, CR and LF stay, as do bytes from 80 up; the other control bytes and 7F go. The row with
    // a NUL needs its length of 7 given, or the string would end after x; it loses 00, 1B and both
    // 7F, which makes 4.
    const struct {
        std::string data;
        std::string kept;
        size_t removed;
    } cases[] = {
        {"ab\x08"
         "cd",
         "abcd", 1},
        {"^v{BS}+a\x16\x18\x03"
         "z",
         "^v{BS}+az", 3},
        {"a\tb\r\nc", "a\tb\r\nc", 0},
        {std::string("x\0y\x1B\x7Fz\x7F", 7), "xyz", 4},
        {"{\x16}", "{}", 1},
        {"\x80\xA0\xFF", "\x80\xA0\xFF", 0},
    };
    // One shaping serves all rows, since Shape carries nothing over from one packet to the next.
    const TPacketShaping shaping(Shaping("", {}, "", "", true));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        const TShapedPacket shaped = shaping.Shape(c.data, "");
        EXPECT_EQ(shaped.Outcome, TPacketOutcome::Typed);
        // Without Prefix and end key the result is exactly one key string, with no split where a
        // byte was removed.
        EXPECT_EQ(shaped.Parts, std::vector<TTypingPart>{Keys(c.kept)});
        EXPECT_EQ(shaped.ControlsNotTyped, c.removed);
    }
}

class ShapeTable : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTable, TypesWhatTheStagesLeave)
{
    const ShapeCase& c = GetParam();
    const TPacketShaping shaping(c.settings);
    const TShapedPacket shaped = shaping.Shape(c.packet, c.endKeys);
    EXPECT_EQ(shaped.Outcome, c.outcome);
    EXPECT_EQ(shaped.Parts, c.parts);
    EXPECT_EQ(shaped.ControlsNotTyped, c.notTyped);
    // Ignored packets are checked too, including those stopped by a bad pattern or Translate line:
    // their text must still be there for the log. Empty rows are left out because a blank packet
    // has none.
    if (c.outcome != TPacketOutcome::Empty) {
        // The log shows the packet as cut and trimmed, whatever became of it.
        EXPECT_FALSE(shaped.Packet.empty());
        // The scale rows arrive with CR LF, so an untrimmed packet would end in '\n' here.
        EXPECT_NE(static_cast<unsigned char>(shaped.Packet.back()), '\n');
    }
}

// GoogleTest allows only letters, digits and underscores in these names, so the rest of the label
// is replaced: "prefix first" becomes prefix_first.
INSTANTIATE_TEST_SUITE_P(Shaping, ShapeTable, ::testing::ValuesIn(kShapeCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.label; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    // Two labels that differ only in punctuation would give the same name, which GoogleTest
    // refuses.
    return name;
});

// Each bad setting gives one problem, in the order Translate, Filter, Extract, whatever the others
// hold. Positions in patterns count from 1: "^ST,(" has five characters, so the missing
// parenthesis is reported at 6, just past the end.
TEST(PacketShaping, ProblemsNameTheSettingAndWhatIsWrong)
{
    const TPacketShaping shaping(Shaping("{F2}", {"1D={F8}", "XX=1"}, "^ST,(", "(\\d+\\."));
    ASSERT_EQ(shaping.Problems().size(), 3u);
    EXPECT_EQ(shaping.Problems()[0].Setting, "Translate");
    EXPECT_EQ(shaping.Problems()[0].Message,
              "Translate is not valid: line 2: XX is not a hexadecimal byte (two digits, 00 to FF)");
    EXPECT_EQ(shaping.Problems()[1].Message, "Filter pattern is not valid: missing ) at 6");
    EXPECT_EQ(shaping.Problems()[2].Message, "Extract pattern is not valid: missing ) at 7");
    // A packet carries one reason only, that of the first problem in the list.
    EXPECT_EQ(shaping.Shape("ST,1.5", "").Reason,
              "Translate is not valid: line 2: XX is not a hexadecimal byte "
              "(two digits, 00 to FF)");

    EXPECT_TRUE(TPacketShaping(TSettings{}).Problems().empty());
    // An empty pattern means the setting is off, which is no problem.
    EXPECT_EQ(PatternSettingProblem("Filter", ""), std::nullopt);
    EXPECT_EQ(PatternSettingProblem("Filter", "a{2,1}"),
              "Filter pattern is not valid: repeat range out of order at 2");
}

TEST(PacketShaping, KeyStringsThatCannotBeTypedAreNamedAndStopEveryPacket)
{
    // A Prefix or Translate key string that cannot be typed: the packet is
    // ignored, nothing of it typed.
    const struct {
        // The same fault has two wordings: message is for the settings as a whole, while notValid
        // goes with each packet and leaves out "is not valid".
        TSettings settings;
        std::string message;
        std::string notValid;
    } cases[] = {
        {Shaping("{TAB x}", {}, "", ""), "Prefix is not valid: \"{TAB x}\": 'X' is not a valid integer value",
         "Prefix \"{TAB x}\": 'X' is not a valid integer value"},
        {Shaping("{ENTR}", {}, "", ""), "Prefix is not valid: \"{ENTR}\" names no key",
         "Prefix \"{ENTR}\" names no key"},
        {Shaping("", {"1D={TAB 65536}"}, "", ""),
         "Translate is not valid: line 1: \"{TAB 65536}\": '65536' is not a count from 0 to 65535",
         "Translate line 1: \"{TAB 65536}\": '65536' is not a count from 0 to 65535"},
    };
    for (const auto& c : cases) {
        const TPacketShaping shaping(c.settings);
        ASSERT_EQ(shaping.Problems().size(), 1u) << c.message;
        EXPECT_EQ(shaping.Problems()[0].Message, c.message);
        // The packet and end key are fine by themselves, so the setting alone stops it. Not even
        // the end key is left in Parts.
        const TShapedPacket shaped = shaping.Shape("1234", "{enter}");
        EXPECT_EQ(shaped.Outcome, TPacketOutcome::Ignored);
        EXPECT_TRUE(shaped.Parts.empty());
        EXPECT_EQ(shaped.NotValid, c.notValid);
    }
    // A count within range and a group under Shift both pass, so only strings that cannot be typed
    // are named.
    EXPECT_EQ(KeyStringSettingProblem("Prefix", "{TAB 3}+(ab)"), std::nullopt);
}

// Unlike a bad Prefix or Translate line, a bad end key does not stop the packet: the data is
// typed, and the end key is kept out of the parts.
TEST(PacketShaping, AnEndKeyThatCannotBeTypedIsSetApart)
{
    // Both modes matter, because a key string device has its text and the end key joined into one
    // part. A bad end key must stay out of that joined string as well.
    for (const bool deviceKeyStrings : {false, true}) {
        const TShapedPacket shaped =
            TPacketShaping(Shaping("", {}, "", "", deviceKeyStrings)).Shape("1234", "{TAB -1}");
        EXPECT_EQ(shaped.Outcome, TPacketOutcome::Typed);
        EXPECT_EQ(shaped.SentText(), "1234");
        EXPECT_EQ(shaped.BadEndKeys, "{TAB -1}");
        EXPECT_EQ(shaped.NotValid, "End key \"{TAB -1}\": '-1' is not a count from 0 to 65535");
    }
    // A valid end key leaves BadEndKeys empty, so a value there always means one that was set
    // apart.
    EXPECT_EQ(TPacketShaping(TSettings{}).Shape("1234", "{TAB 2}").BadEndKeys, "");
}

TEST(PacketShaping, SentTextIsThePartsInOrder)
{
    const TShapedPacket shaped = TPacketShaping(Shaping("{F2}", {"1D={F8}"}, "", ""))
                                     .Shape("a\x1D"
                                            "b",
                                            "{enter}");
    // Key strings appear as written and not as the keys they stand for, in the order they are
    // typed.
    EXPECT_EQ(shaped.SentText(), "{F2}a{F8}b{enter}");
}

// --- Double-byte code pages ----------------------------------------------------------------

// Shift-JIS "ソ" is 83 5C and "表" 95 5C: their second byte is a backslash.
// With the device's lead bytes, Translate, Filter and Extract see the
// characters; a backslash of its own is still one.
const std::string kSo = "\x83\\";
// The backslash is the character's own second byte 5C, the same value as a real backslash, so a
// search byte by byte would find one here.
const std::string kHyo = "\x95\\";

// Like ShapeCase, but for runs that also pass lead bytes and decode the result, to show that no
// character was cut in two.
struct CharacterShapeCase {
    const char* label;
    TSettings settings;
    std::string packet;
    TPacketOutcome outcome;
    std::vector<TTypingPart> parts;
    std::u16string typed; // what the device's part reads as
};

// In 83 5C 31 5C 95 5C 32 only the middle 5C stands alone and is translated; the other two follow
// a lead byte. In the same way 83 is translated only at the end of 83 5C 83, where no second byte
// follows. For the patterns a pair counts as one character, so (.)$ takes both bytes of the last
// one, and a filter for a backslash does not match inside a pair.
const std::vector<CharacterShapeCase> kCharacterShapeCases = {
    {"translate a backslash, not a second byte",
     Shaping("", {"5C={TAB}"}, "", ""),
     kSo + "1\\" + kHyo + "2",
     TPacketOutcome::Typed,
     {Literal(kSo + "1"), Keys("{TAB}"), Literal(kHyo + "2")},
     u"\u30BD1{TAB}\u88682"},
    {"translate, device key strings",
     Shaping("", {"5C=+"}, "", "", true),
     kSo + "\\a",
     TPacketOutcome::Typed,
     {Keys(kSo + "+a")},
     u"\u30BD+a"},
    {"a translated lead byte leaves its character whole",
     Shaping("", {"83=x"}, "", ""),
     kSo + "\x83",
     TPacketOutcome::Typed,
     {Literal(kSo), Keys("x")},
     u"\u30BDx"},
    {"filter for a backslash", Shaping("", {}, "\\\\", ""), kSo + kHyo, TPacketOutcome::Ignored, {}, u""},
    {"extract up to a backslash",
     Shaping("", {}, "", "^([^\\\\]+)\\\\"),
     kSo + kHyo + "\\12",
     TPacketOutcome::Typed,
     {Literal(kSo + kHyo)},
     u"\u30BD\u8868"},
    {"extract any character",
     Shaping("", {}, "", "(.)$"),
     "ab" + kSo,
     TPacketOutcome::Typed,
     {Literal(kSo)},
     u"\u30BD"},
};

class CharacterShapeTable : public ::testing::TestWithParam<CharacterShapeCase> {};

TEST_P(CharacterShapeTable, ShiftJisCharactersStayWhole)
{
    const CharacterShapeCase& c = GetParam();
    TFakeCodePages pages;
    // Code page 932 is Shift-JIS.
    const TCodePageEncoding shiftJis = *FindCodePageEncoding(pages, {TEncodingChoice::CodePage, 932});
    // The lead bytes are Shape's third argument. Calls without it, as in the tables above, treat
    // every byte as a character.
    const TShapedPacket shaped =
        TPacketShaping(c.settings).Shape(c.packet, "", DeviceLeadBytes(pages, shiftJis));
    EXPECT_EQ(shaped.Outcome, c.outcome) << shaped.Reason;
    EXPECT_EQ(shaped.Parts, c.parts);
    std::u16string typed;
    const TReadPacket read = ReadShapedPacket(shaped, pages, shiftJis);
    // Key strings are joined in as well, which is why the expected text has {TAB} in it.
    for (const TReadPart& part : read.Parts) typed += part.Text;
    EXPECT_TRUE(typed == c.typed);
    // A character cut between its bytes would leave a half that cannot be read; zero shows that
    // none was.
    EXPECT_EQ(read.InvalidBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shaping, CharacterShapeTable, ::testing::ValuesIn(kCharacterShapeCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(PacketShaping, LeadBytesAreThoseOfDoubleByteCodePagesOnly)
{
    TFakeCodePages pages;
    // The lead bytes are two ranges, 81 to 9F and E0 to FC, which are 31 and 29 values. The checks
    // take both ends of each range and the values just outside.
    const TByteSet shiftJis =
        DeviceLeadBytes(pages, *FindCodePageEncoding(pages, {TEncodingChoice::CodePage, 932}));
    EXPECT_TRUE(shiftJis.Has(0x81) && shiftJis.Has(0x9F) && shiftJis.Has(0xE0) && shiftJis.Has(0xFC));
    // 5C occurs as a second byte but never leads a character, so it must not be in the set.
    EXPECT_FALSE(shiftJis.Has(0x80) || shiftJis.Has(0xA0) || shiftJis.Has(0x5C) || shiftJis.Has(0xFD));
    EXPECT_EQ(shiftJis.Count(), 31 + 29);
    // UTF-8 has characters of several bytes too, yet its set is empty, as for the single-byte
    // pages; shaping then goes byte by byte.
    for (const TTextEncoding other :
         {TTextEncoding{TEncodingChoice::Ansi}, TTextEncoding{TEncodingChoice::Utf8},
          TTextEncoding{TEncodingChoice::CodePage, 850}})
        EXPECT_TRUE(DeviceLeadBytes(pages, *FindCodePageEncoding(pages, other)).Empty());
}

// --- Try it ------------------------------------------------------------------------------

TEST(TryIt, EscapesStandForBytes)
{
    // An escape takes exactly two hex digits, in either case: the b after \x1D is text, though it
    // could be a digit.
    EXPECT_EQ(TryItBytes("a\\x1Db\\x0d\\x0A"), "a\x1D"
                                               "b\r\n");
    // A doubled backslash gives one and ends there, so the x1D after it stays text.
    EXPECT_EQ(TryItBytes("\\\\x1D"), "\\x1D");
    EXPECT_EQ(TryItBytes("\\x1"), "\\x1");
    // What is not a whole escape is kept as typed, down to a single backslash at the end.
    EXPECT_EQ(TryItBytes("\\xZZ\\q\\"), "\\xZZ\\q\\");
    // Built by length, since a literal "\0" would convert to an empty string.
    EXPECT_EQ(TryItBytes("\\x00"), std::string(1, '\0'));
}

// What Try it tells, in UTF-8 for the comparison, with the device's bytes
// read in the encoding given.
std::string Told(const TSettings& settings, const std::string& input, const std::string& endKeys,
                 TTextEncoding encoding)
{
    // Goes through the whole chain: escapes to bytes, shaping with the device's lead bytes,
    // decoding, wording. Shaping and reading must use the same encoding, or the cuts would not fit
    // the characters.
    TFakeCodePages pages;
    const auto device = FindCodePageEncoding(pages, encoding);
    const TShapedPacket shaped =
        TPacketShaping(settings).Shape(TryItBytes(input), endKeys, DeviceLeadBytes(pages, *device));
    const std::u16string told =
        DescribeShapedPacket(shaped, ReadShapedPacket(shaped, pages, *device), device->NotValidText());
    return Utf8FromUtf16(told);
}

// The two modes tell a control character differently. In literal typing it shows in place, as {1E
// not typed}; from a key string device it is gone from the text and only counted in the note. CR
// LF is one {ENTER}, as is a CR alone. When no byte is valid nothing is typed, the end key
// included.
TEST(TryIt, TellsWhatIsTypedOrWhyNot)
{
    const struct {
        TSettings settings;
        std::string input;
        std::string endKeys;
        std::string told;
        // Rows that leave this out use the default encoding, in which E9 reads as é.
        TTextEncoding encoding = {};
    } cases[] = {
        {Shaping("", {}, "^ST,", kScaleNumber), "ST,GS,+  12.345kg\\x0D\\x0A", "{enter}",
         "Types: 12.345{enter}"},
        {Shaping("", {}, "^ST,", kScaleNumber), "US,GS,+  12.351kg", "{enter}",
         "Ignored: the Filter finds no match"},
        {Shaping("", {}, "", "x(\\d)"), "abc", "", "Ignored: the Extract pattern finds no match"},
        {Shaping("{F2}", {"1D={F8}"}, "", ""),
         "]d2010950110153\\x1D"
         "17251231\\x1E"
         "10AB",
         "{enter}", "Types: {F2}]d2010950110153{F8}17251231{1E not typed}10AB{enter}"},
        {Shaping("", {}, "", ""), "a\\x09b\\x0D\\x0Ac\\x0Dd", "", "Types: a{TAB}b{ENTER}c{ENTER}d"},
        {Shaping("", {}, "", "", true), "a\\x16b", "~", "Types: ab~ (1 control character not typed)"},
        {Shaping("", {}, "(", ""), "abc", "", "Ignored: Filter pattern is not valid: missing ) at 2"},
        {Shaping("", {}, "", ""), "\\x0D\\x0A", "{enter}",
         "Nothing to type: nothing but blanks and control characters"},
        // The device's bytes as its encoding reads them.
        {Shaping("", {}, "", ""), "caf\\xE9", "", "Types: café"},
        {Shaping("", {}, "", ""),
         "Gr\\xC3\\xBC\\xC3\\x9Fe \\xE2\\x82\\xAC\\xFF",
         "{enter}",
         "Types: Grüße €{enter} (1 byte not valid UTF-8, not typed)",
         {TEncodingChoice::Utf8}},
        {Shaping("", {}, "", "", true),
         "a\\x16\\xC3",
         "~",
         "Types: a~ (1 control character not typed; 1 byte not valid UTF-8, not typed)",
         {TEncodingChoice::Utf8}},
        {Shaping("", {}, "", ""),
         "\\xFF\\xFE",
         "{enter}",
         "Nothing to type: nothing valid (2 bytes not valid UTF-8, not typed)",
         {TEncodingChoice::Utf8}},
        {Shaping("", {}, "", ""), "Gr\\x81\\xE1e", "", "Types: Grüße", {TEncodingChoice::Oem}},
        // C1 controls and the byte-order mark are never typed, in both modes.
        {Shaping("", {}, "", ""),
         "\\xEF\\xBB\\xBFa\\xC2\\x85b",
         "",
         "Types: {FEFF not typed}a{85 not typed}b",
         {TEncodingChoice::Utf8}},
        {Shaping("", {}, "", "", true),
         "\\xEF\\xBB\\xBFa\\xC2\\x85b",
         "~",
         "Types: ab~ (2 control characters not typed)",
         {TEncodingChoice::Utf8}},
        // Key strings of the settings that cannot be typed.
        {Shaping("{TAB x}", {}, "", ""), "1234", "{enter}",
         "Not valid: Prefix \"{TAB x}\": 'X' is not a valid integer value"},
        {Shaping("", {"1D={ENTR}"}, "", ""), "1234", "{enter}",
         "Not valid: Translate line 1: \"{ENTR}\" names no key"},
        {Shaping("", {}, "", ""), "1234", "{TAB -1}",
         "Not valid: End key \"{TAB -1}\": '-1' is not a count from 0 to 65535"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Told(c.settings, c.input, c.endKeys, c.encoding), c.told) << c.input;
}

TSettings Ruled(std::vector<std::string> rules, std::string noRuleMatch = "")
{
    TSettings s;
    s.Rules = std::move(rules);
    // Decides about packets that no rule matches: left empty, "S I" is typed as it came; with
    // "Ignore" it is not typed.
    s.NoRuleMatch = std::move(noRuleMatch);
    return s;
}

// Try it tells which rule matched and what it types, or why nothing.
TEST(TryIt, TellsTheRuleThatMatched)
{
    // What follows => is the text to type, so rule 1 types the word "ignored" and does not drop
    // the packet. Rule 2 formats its first group as a number with three decimals and puts the
    // second after a tab. The two adjacent literals form one string, so the list has two rules.
    const std::vector<std::string> balance = {"^S D => ignored", "^S S\\s+(-?[\\d.]+)\\s+(\\S+) => "
                                                                 "${1:number 0.000}{TAB}$2"};
    // A rule that matches can still type nothing: 12a cannot be formatted as a number, and an
    // optional group that took no part gives empty text, for which the end key is left out too. A
    // fault in rule 2 stops the packet even when rule 1 would match.
    const struct {
        TSettings settings;
        std::string input;
        std::string told;
    } cases[] = {
        {Ruled(balance), "S S     0.125 kg", "Rule 2: 0.125{TAB}kg{ENTER}"},
        {Ruled(balance), "S D     0.125 kg", "Rule 1: ignored{ENTER}"},
        {Ruled(balance), "S I", "Types: S I{ENTER}"},
        {Ruled(balance, "Ignore"), "S I", "Ignored: no rule matches"},
        {Ruled({"(.+) => ${1:number 0.00}"}), "12a", "Ignored: rule 1: \"12a\" is not a number"},
        {Ruled({"x(y)? => $1"}), "x", "Nothing to type: rule 1 gives nothing to type"},
        {Ruled({"x => x", "(a)(b) => $3"}), "x", "Not valid: Rule 2: $3 names no group (the pattern has 2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Told(c.settings, c.input, "{ENTER}", {}), c.told) << c.input;
}

} // namespace

// Try it by typing method: the pasted and typed steps in order, and the
// Alt codes of key presses only on the layout given.
TEST(TryIt, TellsHowEachMethodGoes)
{
    // The layout matters for KeysOnly alone. The euro sign, byte 80, has no key on the US layout
    // and becomes Alt+0128, but on the German one it is shown as itself. Pasting covers literal
    // parts only, so key strings between them split it into several pastes.
    const struct {
        const char* Name;
        TTypingMethod Method;
        TKeyboardLayout Layout;
        std::string Prefix;
        std::vector<std::string> Translate;
        std::string Input;
        std::string Told;
    } cases[] = {
        {"paste, then the end key",
         TTypingMethod::Paste,
         kFakeUsLayout,
         "",
         {},
         "12345",
         "Pastes: 12345, then types: {enter}"},
        {"paste between key strings",
         TTypingMethod::Paste,
         kFakeUsLayout,
         "ID:",
         {"2C={TAB}"},
         "a,b",
         "Types: ID:, then pastes: a, then types: {TAB}, then pastes: b, then types: {enter}"},
        {"keys only on US: Alt codes and a character with neither",
         TTypingMethod::KeysOnly,
         kFakeUsLayout,
         "",
         {},
         "caf\\xE9 \\x80",
         "Types: caf{Alt+0233} {Alt+0128}{enter}"},
        {"keys only on German: the euro sign has its key",
         TTypingMethod::KeysOnly,
         kFakeGermanLayout,
         "",
         {},
         "\\xE9\\x80@",
         "Types: {Alt+0233}\xE2\x82\xAC@{enter}"},
        {"keys as before", TTypingMethod::Keys, kFakeUsLayout, "", {}, "\\xE9", "Types: \xC3\xA9{enter}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeCodePages pages;
        TFakeKeyboard kb;
        // The Alt codes come from code page 1252, where é is E9, which gives Alt+0233.
        const TAltCodes codes(pages, 1252);
        const TKeysOnlyPreview keysOnly{kb, c.Layout, codes};
        const auto device = FindCodePageEncoding(pages, TTextEncoding{});
        const TShapedPacket shaped =
            TPacketShaping(Shaping(c.Prefix, c.Translate, "", "")).Shape(TryItBytes(c.Input), "{enter}", {});
        // The preview for keys only is passed with every method; the row "keys as before" shows
        // that plain Keys does not use it, as é has no Alt code there.
        const std::u16string told = DescribeShapedPacket(shaped, ReadShapedPacket(shaped, pages, *device),
                                                         device->NotValidText(), c.Method, &keysOnly);
        EXPECT_EQ(Utf8FromUtf16(told), c.Told);
    }
}

TEST(TryIt, KeysOnlyTellsACharacterWithNeither)
{
    TFakeCodePages pages;
    TFakeKeyboard kb;
    const TAltCodes codes(pages, 1252);
    const TKeysOnlyPreview keysOnly{kb, kFakeUsLayout, codes};
    TReadPacket read;
    // Set by hand because Ω is not in code page 1252: it has no Alt code there and no key on the
    // US layout.
    read.Parts = {{false, u"a\u03A9"}};
    TShapedPacket shaped;
    // Only the outcome is set, and shaped has no parts, so the text in the answer comes from read.
    shaped.Outcome = TPacketOutcome::Typed;
    EXPECT_EQ(Utf8FromUtf16(DescribeShapedPacket(shaped, read, "", TTypingMethod::KeysOnly, &keysOnly)),
              "Types: a{03A9 not typed}");
}
