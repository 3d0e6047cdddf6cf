/*
 * Checks the reading and writing of one settings key without layers, and the messages for bad
 * values. An in-memory store takes the place of the registry: a test fills its values for
 * ReadSettings, or passes it to WriteSettings or WriteOptions and compares the log of writes. What
 * a read finds wrong is sorted into problems, shaping problems and notices, or passed over in
 * silence, and the tests fix which value goes where. SettingsProblems is tested on settings built
 * in code, with no store at all.
 */
#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "app/settings/encoding_setting.h"
#include "app/settings/settings.h"
#include "components/core/sysutils.h"

namespace {

// A value of a type that the read does not ask for.
struct WrongType {
    // The variant is compared in the write tests, which needs each of its types to be comparable.
    bool operator==(const WrongType&) const = default;
};
using Lines = std::vector<std::string>;
using StoredValue = std::variant<std::string, int32_t, WrongType, Lines>;

// A store with the values the test gives, by name; it raises as the
// registry does for a value of another type.
class FakeStore final : public TSettingsReader, public TSettingsWriter {
public:
    std::optional<std::string> ReadText(const std::string& name) override
    {
        const auto it = values.find(name);
        // A value that is not there is no error: the setting keeps its default and no message is
        // made.
        if (it == values.end()) return std::nullopt;
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
        // Raised for a value that is there but is of another type. The tests expect this text
        // unchanged among the messages.
        throw Exception("Invalid data type for '" + name + "'");
    }
    std::optional<int32_t> ReadNumber(const std::string& name) override
    {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        if (const auto* number = std::get_if<int32_t>(&it->second)) return *number;
        throw Exception("Invalid data type for '" + name + "'");
    }
    std::optional<Lines> ReadTextList(const std::string& name) override
    {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        if (const auto* lines = std::get_if<Lines>(&it->second)) return *lines;
        throw Exception("Invalid data type for '" + name + "'");
    }
    void WriteText(const std::string& name, const std::string& value) override
    {
        // Checked before the log is touched, so a write that fails leaves no entry. Only text
        // writes look at the failing name.
        if (name == failingWrite) throw Exception("Failed to set data for '" + name + "'");
        written.emplace_back(name, value);
    }
    void WriteNumber(const std::string& name, int32_t value) override
    {
        written.emplace_back(name, static_cast<int32_t>(value));
    }
    void WriteTextList(const std::string& name, const Lines& value) override
    {
        written.emplace_back(name, value);
    }

    // What the reads find. Writes do not change it, so a test of the way back has to copy the log
    // over itself.
    std::map<std::string, StoredValue> values;
    // Successful writes in call order, with the type each was written as.
    std::vector<std::pair<std::string, StoredValue>> written;
    // Name of the text value whose write raises; while it is empty the writes below go through, as
    // none of them has an empty name.
    std::string failingWrite;
};

// Sets the two texts and the two typing settings and leaves the rest at their defaults, so the
// expected settings of a case can be compared whole.
TSettings With(std::string marker, std::string endKeys, bool deviceKeyStrings, uint32_t delay)
{
    TSettings s;
    s.EndMarker = std::move(marker);
    s.EndKeys = std::move(endKeys);
    s.DeviceKeyStrings = deviceKeyStrings;
    s.KeyDelay = delay;
    return s;
}

TSettings WithEncoding(std::string encoding)
{
    TSettings s;
    s.Encoding = std::move(encoding);
    return s;
}

// One bad value must not stop the others from being read. A marker of "G1" is kept as written and
// told, while a text of another type is told and left at its default. A KeyDelay of 1001 or -1
// becomes 0 with no message at all.
TEST(ReadSettings, EachBadValueGivesOneMessageAndTheRestIsRead)
{
    const struct {
        const char* label;
        std::map<std::string, StoredValue> values;
        TSettings settings;
        // Messages in the order the values are read, one for each bad value that is told.
        std::vector<std::string> problems;
        // Has a default so that a case may leave it out; only the last one expects a notice.
        std::vector<std::string> notices = {};
    } cases[] = {
        {"empty key", {}, TSettings{}, {}},
        {"all good",
         {{"EOP_In", std::string("0D0A")},
          {"EOP_Out", std::string("{enter}")},
          {"DeviceKeyStrings", 1},
          {"KeyDelay", 20}},
         With("0D0A", "{enter}", true, 20),
         {}},
        {"marker that does not convert is kept",
         {{"EOP_In", std::string("0.")}, {"EOP_Out", std::string("{tab}")}},
         With("0.", "{tab}", false, 0),
         {"'$0.' is not a valid integer value"}},
        {"texts of another type",
         {{"EOP_In", 13}, {"EOP_Out", 9}, {"KeyDelay", 5}},
         With("", "", false, 5),
         {"Invalid data type for 'EOP_In'", "Invalid data type for 'EOP_Out'"}},
        {"bad marker and bad end key, in order",
         {{"EOP_In", std::string("G1")}, {"EOP_Out", WrongType{}}},
         With("G1", "", false, 0),
         {"'$G1' is not a valid integer value", "Invalid data type for 'EOP_Out'"}},
        {"typing settings set by hand: unusable ones are quietly none",
         {{"DeviceKeyStrings", std::string("1")}, {"KeyDelay", std::string("30")}},
         TSettings{},
         {}},
        {"DeviceKeyStrings other than 1 is off", {{"DeviceKeyStrings", 2}}, TSettings{}, {}},
        {"KeyDelay out of range", {{"KeyDelay", 1001}}, TSettings{}, {}},
        {"KeyDelay negative", {{"KeyDelay", -1}}, TSettings{}, {}},
        {"Encoding kept as written, also when it names no encoding",
         {{"Encoding", std::string("UTF-16")}},
         WithEncoding("UTF-16"),
         {}},
        {"Encoding of another type: a notice",
         {{"Encoding", 65001}},
         TSettings{},
         {},
         {kEncodingNotTextReport}},
    };
    for (const auto& c : cases) {
        // A new store for each case, so no value is carried over from the one before.
        FakeStore store;
        store.values = c.values;
        const TLoadedSettings loaded = ReadSettings(store);
        EXPECT_EQ(loaded.Settings, c.settings) << c.label;
        EXPECT_EQ(loaded.Problems, c.problems) << c.label;
        EXPECT_EQ(loaded.Notices, c.notices) << c.label;
    }
}

// Reading does not judge the shaping texts: the filter "(" and the translate line "XX" come back
// as they are. Only a value that cannot be read as its type gives a message, and that goes into a
// list of its own.
TEST(ReadSettings, TheShapingIsKeptAsWrittenAndAnUnreadableValueIsAShapingProblem)
{
    FakeStore store;
    store.values = {{"Prefix", std::string("{F2}")},
                    {"Translate", Lines{"1D={F8}", "XX"}},
                    {"Filter", std::string("(")},
                    {"Extract", std::string("(\\d+)")},
                    {"Rules", Lines{"(a) => $2", "b => x"}},
                    {"NoRuleMatch", std::string("Drop")}};
    TLoadedSettings loaded = ReadSettings(store);
    EXPECT_EQ(loaded.Settings.Prefix, "{F2}");
    EXPECT_EQ(loaded.Settings.Translate, (Lines{"1D={F8}", "XX"}));
    EXPECT_EQ(loaded.Settings.Filter, "(");
    EXPECT_EQ(loaded.Settings.Extract, "(\\d+)");
    EXPECT_EQ(loaded.Settings.Rules, (Lines{"(a) => $2", "b => x"}));
    EXPECT_EQ(loaded.Settings.NoRuleMatch, "Drop");
    // Bad ones are the shaping's to tell, once, and not a box at start.
    EXPECT_TRUE(loaded.Problems.empty());
    EXPECT_TRUE(loaded.ShapingProblems.empty());

    // Replaces the whole map, so the good values from above are gone, Prefix included.
    store.values = {
        {"Translate", 7}, {"Filter", WrongType{}}, {"Extract", Lines{"x"}}, {"Rules", 3}, {"NoRuleMatch", 1}};
    loaded = ReadSettings(store);
    EXPECT_TRUE(loaded.Problems.empty());
    // The order is that in which the values are read and not that of the map, which would put
    // Extract first.
    EXPECT_EQ(loaded.ShapingProblems,
              (Lines{"Invalid data type for 'Translate'", "Invalid data type for 'Filter'",
                     "Invalid data type for 'Extract'", "Invalid data type for 'Rules'",
                     "Invalid data type for 'NoRuleMatch'"}));
}

// Checks the order and type of the writes, then that reading them back gives the same settings.
TEST(WriteOptions, WritesTheTypingSettingsAndTheShapingInOrder)
{
    FakeStore store;
    // The marker and the end key are set although WriteOptions does not write them: neither
    // appears in the list below, and the comparison after reading back needs them.
    TSettings s = With("0D0A", "{enter}", true, 40);
    s.Prefix = "{F2}";
    s.Translate = {"1D={F8}"};
    s.Extract = "(\\d+)";
    s.Rules = {"^S S\\s+([\\d.]+) => $1", "x => y"};
    s.NoRuleMatch = "Ignore";
    s.Encoding = "UTF-8";
    s.Request = "SI\\r\\n";
    s.RequestInterval = 300;
    s.RequestHotkey = "{F9}";
    s.RequestAfterPacket = true;
    s.SkipRepeats = 2000;
    s.TargetWindow = "exe:erp.exe";
    WriteOptions(s, store);
    // Switches are stored as 0 or 1. Fields the test did not set are written too, with their
    // defaults, such as 2000 for RequestTimeout and 500 for PasteRestore.
    const std::vector<std::pair<std::string, StoredValue>> expected = {
        {"KeyDelay", 40},
        {"DeviceKeyStrings", 1},
        {"Prefix", std::string("{F2}")},
        {"Translate", Lines{"1D={F8}"}},
        {"Filter", std::string("")},
        {"Extract", std::string("(\\d+)")},
        {"Rules", Lines{"^S S\\s+([\\d.]+) => $1", "x => y"}},
        {"NoRuleMatch", std::string("Ignore")},
        {"Encoding", std::string("UTF-8")},
        {"Request", std::string("SI\\r\\n")},
        {"RequestInterval", 300},
        {"RequestHotkey", std::string("{F9}")},
        {"RequestAfterPacket", 1},
        {"ConnectRequest", std::string("")},
        {"RequestTimeout", 2000},
        {"SkipRepeats", 2000},
        {"TypingMethod", std::string("Keys")},
        {"PasteKeys", std::string("^v")},
        {"PasteRestore", 500},
        {"TargetWindow", std::string("exe:erp.exe")}};
    EXPECT_EQ(store.written, expected);

    // What was written reads back the same; WithOptionsOf carries it all.
    FakeStore back;
    for (const auto& [name, value] : store.written) back.values[name] = value;
    // These two belong to WriteSettings and are not in the log. Without them the settings read
    // back would differ from the original in both texts.
    back.values["EOP_In"] = std::string("0D0A");
    back.values["EOP_Out"] = std::string("{enter}");
    EXPECT_EQ(ReadSettings(back).Settings, s);
    // The marker and end key are the same on both sides, but the first argument has the key
    // strings off and no delay. The result can equal the second only if its options win.
    EXPECT_EQ(WithOptionsOf(With("0D0A", "{enter}", false, 0), s), s);
}

// Unlike a bad marker, a request value of another type goes to the notices and not to the
// problems.
TEST(ReadSettings, ARequestValueOfAnotherTypeKeepsItsDefaultAndIsANotice)
{
    FakeStore store;
    // The good SkipRepeats comes after the two bad ones, to show that reading goes on past them.
    store.values = {{"Request", 5}, {"RequestTimeout", std::string("x")}, {"SkipRepeats", 1500}};
    const TLoadedSettings loaded = ReadSettings(store);
    EXPECT_TRUE(loaded.Problems.empty());
    EXPECT_EQ(loaded.Notices,
              (Lines{"Invalid data type for 'Request'", "Invalid data type for 'RequestTimeout'"}));
    EXPECT_EQ(loaded.Settings.Request, "");
    // The default stays: the text "x" does not turn the timeout into 0.
    EXPECT_EQ(loaded.Settings.RequestTimeout, 2000u);
    EXPECT_EQ(loaded.Settings.SkipRepeats, 1500u);
}

TEST(WriteSettings, WritesTheTextsInOrderAndNeverTheTypingSettings)
{
    FakeStore store;
    // The typing settings are given values other than their defaults, so that leaving them out
    // cannot be taken for having nothing to write. The marker is in small letters to show that it
    // is stored as typed.
    TSettings settings = With("0d0a", "", true, 40);
    settings.NetworkPort = "rfc2217://scale-1:4001";
    WriteSettings(settings, store);
    // The empty end key is written as an empty text and not skipped.
    const std::vector<std::pair<std::string, StoredValue>> expected = {
        {"EOP_In", std::string("0d0a")},
        {"EOP_Out", std::string("")},
        {"NetworkPort", std::string("rfc2217://scale-1:4001")}};
    EXPECT_EQ(store.written, expected);
}

// The exception reaches the caller and ends the save there.
TEST(WriteSettings, StopsAtTheFirstWriteThatFails)
{
    FakeStore store;
    store.failingWrite = "EOP_In";
    EXPECT_THROW(WriteSettings(With("0D", "{enter}", false, 0), store), Exception);
    // Only EOP_In is set to fail, so a save that went on would have logged EOP_Out or NetworkPort
    // here.
    EXPECT_TRUE(store.written.empty());
}

// Judges settings held in memory and gives the messages in a fixed order, none for good ones.
TEST(SettingsProblems, OneMessagePerBadValue)
{
    // 1000 is the highest delay allowed; 1001 further down is the first one refused.
    EXPECT_TRUE(SettingsProblems(With("0D0A", "{enter}", false, 1000)).empty());
    EXPECT_TRUE(SettingsProblems(TSettings{}).empty());
    EXPECT_EQ(SettingsProblems(With("0.", "", false, 0)),
              std::vector<std::string>{"'$0.' is not a valid integer value"});
    // Two bad values give two messages: the marker's does not hide the delay's.
    EXPECT_EQ(SettingsProblems(With("ZZ", "", false, 1001)),
              (std::vector<std::string>{"'$ZZ' is not a valid integer value",
                                        "KeyDelay must be 0 to 1000 milliseconds, not 1001"}));
    // Five bad shaping values give five messages. Positions count from 1: in "a)" the bracket is
    // character 2, and for "[" the 2 is the place just after the end. The first rule is good, so
    // the message names rule 2.
    TSettings shaping;
    shaping.Translate = {"1D"};
    shaping.Filter = "a)";
    shaping.Extract = "[";
    shaping.Rules = {"(a) => $1", "(b) => ${1:number x}"};
    shaping.NoRuleMatch = "Skip";
    EXPECT_EQ(
        SettingsProblems(shaping),
        (std::vector<std::string>{
            "Translate is not valid: line 1: HH=KEYSTRING expected, not 1D",
            "Filter pattern is not valid: unmatched ) at 2", "Extract pattern is not valid: missing ] at 2",
            "Rules is not valid: rule 2: unknown number picture \"x\" (0, 0.00 or 0,00) in ${1:number x}",
            "NoRuleMatch must be Type or Ignore, not \"Skip\""}));
    // Encoding names are matched without regard to case, as the known name is UTF-8.
    EXPECT_TRUE(SettingsProblems(WithEncoding("utf-8")).empty());
    // Reading a key keeps this same name without a problem; it is this check that refuses it.
    EXPECT_EQ(SettingsProblems(WithEncoding("UTF-16")),
              std::vector<std::string>{
                  "Encoding \"UTF-16\" is not known (ANSI, UTF-8, OEM or a code page number)"});
}

} // namespace
