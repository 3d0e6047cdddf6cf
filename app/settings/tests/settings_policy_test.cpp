/*
 * Checks how settings are put together from up to three keys, the policy's, the user's and the
 * recommended one, and how a save keeps off the values the policy sets. In-memory keys stand in
 * for the registry and go to ReadLayeredSettings by pointer, a null pointer meaning that the key
 * does not exist. The result is compared as settings, enforced names and problem texts. The same
 * fake key logs its reads and writes, which the later tests use to hold the list of values to what
 * is really read and to see what passes the guarding writer. The last test covers the path of the
 * policy key.
 */
#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "app/settings/settings_policy.h"
#include "components/core/sysutils.h"

namespace {

using Lines = std::vector<std::string>;
// A value of a type no read asks for (REG_BINARY, say).
struct Binary {
    // The variant can be compared only if each of its types can, and the test of the guarded
    // writer compares whole lists of it. Two of these are equal, as there is nothing in them.
    bool operator==(const Binary&) const = default;
};
using PolicyStored = std::variant<std::string, int32_t, Lines, Binary>;
using Values = std::map<std::string, PolicyStored>;

// One layer's key: the values given, raising as the registry does for a
// value of another type; it records each read.
class LayerKey final : public TSettingsReader, public TSettingsWriter {
public:
    // Without an argument the key exists but is empty, which is not the same as a layer that has
    // no key.
    explicit LayerKey(Values v = {}) : values(std::move(v)) {}

    std::optional<std::string> ReadText(const std::string& name) override
    {
        return Read<std::string>(name, "text");
    }
    std::optional<int32_t> ReadNumber(const std::string& name) override
    {
        return Read<int32_t>(name, "number");
    }
    std::optional<Lines> ReadTextList(const std::string& name) override { return Read<Lines>(name, "list"); }
    void WriteText(const std::string& name, const std::string& value) override
    {
        // A write goes to the log alone and leaves the stored values as they were, so a later read
        // of this key does not see it.
        written.emplace_back(name, value);
    }
    void WriteNumber(const std::string& name, int32_t value) override { written.emplace_back(name, value); }
    void WriteTextList(const std::string& name, const Lines& value) override
    {
        written.emplace_back(name, value);
    }

    Values values;
    // Reads in call order, those that find nothing or raise included.
    std::vector<std::pair<std::string, std::string>> reads; // name, kind asked
    std::vector<std::pair<std::string, PolicyStored>> written;

private:
    template <class T>
    std::optional<T> Read(const std::string& name, const char* kind)
    {
        // Logged before the lookup, so that an empty key still shows what was asked for; the test
        // of the list of values depends on it.
        reads.emplace_back(name, kind);
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        if (const T* value = std::get_if<T>(&it->second)) return *value;
        // The text matters: the cases expect it word for word after "Policy value 'Translate'
        // cannot be used: ".
        throw Exception("Invalid data type for '" + name + "'");
    }
};

struct Layers {
    // In the tables {} leaves a layer without a key, while Values{} gives it a key with no values
    // in it.
    std::optional<Values> policy, user, recommended; // nothing: no key
};

// Builds the keys for one case and reads them as layers. It leaves out the policy's COM port flag,
// so the port test makes its own call.
TLoadedSettings Read(const Layers& layers)
{
    // The keys live in these optionals and the reader gets pointers into them, so they have to
    // outlast the call below.
    std::optional<LayerKey> policy, user, recommended;
    if (layers.policy) policy.emplace(*layers.policy);
    if (layers.user) user.emplace(*layers.user);
    if (layers.recommended) recommended.emplace(*layers.recommended);
    return ReadLayeredSettings(
        {policy ? &*policy : nullptr, user ? &*user : nullptr, recommended ? &*recommended : nullptr});
}

TSettings Defaults()
{
    return TSettings{};
}

// Lets a case name just the fields that differ from the defaults. The change works on a fresh
// object, so cases cannot affect each other.
template <class Change>
TSettings DefaultsWith(Change change)
{
    TSettings s;
    change(s);
    return s;
}

// Each value is looked up on its own. A policy KeyDelay of 5000 is outside 0 to 1000, so it gives
// a problem text, the user's 30 is taken and the name stays out of the enforced ones. A
// recommended value is never enforced, and a bad one falls back to the default.
TEST(LayeredSettings, EachValueComesFromTheFirstLayerThatHasAUsableOne)
{
    const struct {
        const char* label;
        Layers layers;
        TSettings settings;
        // Names whose value was taken from the policy, compared in order. A policy value that
        // could not be used is not among them.
        Lines enforced;
        // Texts in the order expected. Those from the policy or the recommended key name their
        // source at the front, while the user's come as the bare message.
        Lines problems;
    } cases[] = {
        {"no key at all", {}, Defaults(), {}, {}},
        {"the user's value alone",
         {{}, Values{{"EOP_Out", std::string("{enter}")}}, {}},
         DefaultsWith([](TSettings& s) { s.EndKeys = "{enter}"; }),
         {},
         {}},
        {"policy over the user's",
         {Values{{"EOP_Out", std::string("{tab}")}}, Values{{"EOP_Out", std::string("{enter}")}},
          Values{{"EOP_Out", std::string("{down}")}}},
         DefaultsWith([](TSettings& s) { s.EndKeys = "{tab}"; }),
         {"EOP_Out"},
         {}},
        {"policy alone, no user key",
         {Values{{"KeyDelay", 40}, {"DeviceKeyStrings", 1}}, {}, {}},
         DefaultsWith([](TSettings& s) {
             s.KeyDelay = 40;
             s.DeviceKeyStrings = true;
         }),
         {"DeviceKeyStrings", "KeyDelay"},
         {}},
        {"recommended where the user has none, the user's where they have one",
         {{},
          Values{{"EOP_In", std::string("0D")}},
          Values{{"EOP_In", std::string("0A")}, {"Prefix", std::string("{F2}")}}},
         DefaultsWith([](TSettings& s) {
             s.EndMarker = "0D";
             s.Prefix = "{F2}";
         }),
         {},
         {}},
        {"a policy of the empty text is a setting too",
         {Values{{"Filter", std::string("")}}, Values{{"Filter", std::string("\\d+")}}, {}},
         Defaults(),
         {"Filter"},
         {}},
        {"a bad policy value is told and the user's is used",
         {Values{{"KeyDelay", 5000}, {"EOP_In", std::string("0.")}},
          Values{{"KeyDelay", 30}, {"EOP_In", std::string("0A")}},
          {}},
         DefaultsWith([](TSettings& s) {
             s.KeyDelay = 30;
             s.EndMarker = "0A";
         }),
         {},
         {"Policy value 'EOP_In' cannot be used: '$0.' is not a valid integer value",
          "Policy value 'KeyDelay' cannot be used: KeyDelay must be 0 to 1000 milliseconds, not 5000"}},
        {"a policy value of another type is told and the recommended one is used",
         {Values{{"Translate", std::string("0D={enter}")}}, Values{},
          Values{{"Translate", Lines{"1D={F8}"}}}},
         DefaultsWith([](TSettings& s) { s.Translate = {"1D={F8}"}; }),
         {},
         {"Policy value 'Translate' cannot be used: Invalid data type for 'Translate'"}},
        {"a bad recommended value is told and the default is used",
         {{}, {}, Values{{"DeviceKeyStrings", 2}, {"Filter", std::string("(")}}},
         Defaults(),
         {},
         {"Recommended value 'DeviceKeyStrings' cannot be used: DeviceKeyStrings must be 0 or 1, not 2",
          "Recommended value 'Filter' cannot be used: Filter pattern is not valid: missing ) at 2"}},
        {"the administrator's problems come before the user's",
         {Values{{"Encoding", 65001}}, Values{{"EOP_In", std::string("G1")}}, {}},
         DefaultsWith([](TSettings& s) { s.EndMarker = "G1"; }),
         {},
         {"Policy value 'Encoding' cannot be used: Invalid data type for 'Encoding'",
          "'$G1' is not a valid integer value"}},
        {"a binary ComConfig under the policy key is the port's to read",
         {Values{{"ComConfig", Binary{}}}, {}, {}},
         Defaults(),
         {},
         {}},
    };
    for (const auto& c : cases) {
        const TLoadedSettings loaded = Read(c.layers);
        // Settings are compared whole, so a value that strays into a field the case does not
        // mention fails it too.
        EXPECT_EQ(loaded.Settings, c.settings) << c.label;
        EXPECT_EQ(loaded.Enforced, c.enforced) << c.label;
        EXPECT_EQ(loaded.Problems, c.problems) << c.label;
    }
}

// The port is one setting in two values: the policy's COM port (its port
// record) rules out a network device of the user's or the recommended one;
// a network device the policy names is the port, whatever the user's.
TEST(LayeredSettings, ThePolicysPortRulesOutAnyOtherPort)
{
    const struct {
        const char* label;
        // Says that the policy has a port record. It is passed beside the keys, as no ComConfig
        // value is put into the policy's values here.
        bool policyComPort;
        Layers layers;
        // The network device that must result; the empty text means that the COM port is used.
        std::string networkPort;
        // With a policy COM port both names are enforced, even where the policy key has no
        // NetworkPort: a network device of the user's would otherwise take the port away from the
        // policy.
        Lines enforced;
    } cases[] = {
        {"the policy's COM port over the user's network device",
         true,
         {Values{}, Values{{"NetworkPort", std::string("scale-1:4001")}}, {}},
         "",
         {"ComConfig", "NetworkPort"}},
        {"the policy's COM port over the recommended network device",
         true,
         {Values{}, Values{}, Values{{"NetworkPort", std::string("rfc2217://scale-1:4001")}}},
         "",
         {"ComConfig", "NetworkPort"}},
        {"the policy's COM port, no user key", true, {Values{}, {}, {}}, "", {"ComConfig", "NetworkPort"}},
        {"the policy's network device, with its line settings in the policy's record",
         true,
         {Values{{"NetworkPort", std::string("rfc2217://site:4001")}},
          Values{{"NetworkPort", std::string("a:1")}},
          {}},
         "rfc2217://site:4001",
         {"ComConfig", "NetworkPort"}},
        {"the policy's network device over the user's COM port",
         false,
         {Values{{"NetworkPort", std::string("site:4001")}}, Values{{"NetworkPort", std::string("")}}, {}},
         "site:4001",
         {"NetworkPort"}},
        {"no port by policy: the user's network device over the recommended one",
         false,
         {Values{}, Values{{"NetworkPort", std::string("mine:4001")}},
          Values{{"NetworkPort", std::string("site:4001")}}},
         "mine:4001",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The layers are built here and not by Read, which has no place for the COM port flag.
        std::optional<LayerKey> policy, user, recommended;
        if (c.layers.policy) policy.emplace(*c.layers.policy);
        if (c.layers.user) user.emplace(*c.layers.user);
        if (c.layers.recommended) recommended.emplace(*c.layers.recommended);
        const TLoadedSettings loaded =
            ReadLayeredSettings({policy ? &*policy : nullptr, user ? &*user : nullptr,
                                 recommended ? &*recommended : nullptr, c.policyComPort});
        EXPECT_EQ(loaded.Settings.NetworkPort, c.networkPort);
        EXPECT_EQ(loaded.Enforced, c.enforced);
        // A network device that is ruled out is dropped without a word: it is neither a problem
        // nor a notice.
        EXPECT_EQ(loaded.Problems, Lines{});
        EXPECT_EQ(loaded.Notices, Lines{});
    }
}

// The list of values is the one the templates are checked against: it has
// to be what ReadSettings reads, name and type.
TEST(SettingValues, AreWhatReadSettingsReads)
{
    // The key is empty on purpose: no read can raise or find anything, and the log still gets the
    // name and type of each one.
    LayerKey user;
    ReadSettings(user);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const TSettingValueInfo& info : SettingValues()) {
        // Turns the kind in the list into the word the fake key logs for the matching read, so
        // that the two can be compared as they are.
        switch (info.Kind) {
        case TSettingValueKind::Text: listed.emplace_back(info.Name, "text"); break;
        case TSettingValueKind::Number: listed.emplace_back(info.Name, "number"); break;
        case TSettingValueKind::TextList: listed.emplace_back(info.Name, "list"); break;
        case TSettingValueKind::Record: break; // read by the serial port
        }
    }
    // Compared in order and with repeats, so a value read twice would fail as well.
    EXPECT_EQ(user.reads, listed);
}

TEST(SettingValues, AreFoundWithoutRegardToCase)
{
    // An assertion that ends the test, since the next line follows the pointer.
    ASSERT_NE(FindSettingValue("eop_out"), nullptr);
    EXPECT_STREQ(FindSettingValue("eop_out")->Name, "EOP_Out");
    // The beginning of a name is not enough: EOP_In and EOP_Out both start with this and neither
    // is found. The empty name finds nothing either.
    EXPECT_EQ(FindSettingValue("EOP"), nullptr);
    EXPECT_EQ(FindSettingValue(""), nullptr);
}

// The writer stands between the save and the user's key and drops the names it was given. The save
// functions themselves know nothing of the policy.
TEST(PolicyGuardedWriter, NeverWritesAValueThePolicySets)
{
    LayerKey user;
    TSettings s;
    s.EndMarker = "0D";
    s.EndKeys = "{enter}";
    s.KeyDelay = 20;
    s.Filter = "\\d+";
    // The name is in lower case while the save writes EOP_Out, so this also shows that names are
    // matched without regard to case.
    TPolicyGuardedWriter guarded(user, {"eop_out", "KeyDelay", "Filter"});
    // Both saves go through one guard into one log. WriteSettings has three values and loses
    // EOP_Out, WriteOptions has twenty and loses KeyDelay and Filter, which leaves 2 + 18 = 20
    // entries below.
    WriteSettings(s, guarded);
    WriteOptions(s, guarded);
    const std::vector<std::pair<std::string, PolicyStored>> expected = {{"EOP_In", std::string("0D")},
                                                                        {"NetworkPort", std::string("")},
                                                                        {"DeviceKeyStrings", 0},
                                                                        {"Prefix", std::string("")},
                                                                        {"Translate", Lines{}},
                                                                        {"Extract", std::string("")},
                                                                        {"Rules", Lines{}},
                                                                        {"NoRuleMatch", std::string("")},
                                                                        {"Encoding", std::string("")},
                                                                        {"Request", std::string("")},
                                                                        {"RequestInterval", 0},
                                                                        {"RequestHotkey", std::string("")},
                                                                        {"RequestAfterPacket", 0},
                                                                        {"ConnectRequest", std::string("")},
                                                                        {"RequestTimeout", 2000},
                                                                        {"SkipRepeats", 0},
                                                                        {"TypingMethod", std::string("Keys")},
                                                                        {"PasteKeys", std::string("^v")},
                                                                        {"PasteRestore", 500},
                                                                        {"TargetWindow", std::string("")}};
    // The order counts too: dropping a value must not move the others.
    EXPECT_EQ(user.written, expected);
}

TEST(PolicyKeyOf, PutsTheSettingsKeyUnderThePolicies)
{
    // "Policies" goes in after the leading Software, and the rest of the path stays as it is.
    EXPECT_EQ(PolicyKeyOf("Software\\Tevrin\\SerWedge"), "Software\\Policies\\Tevrin\\SerWedge");
    // The leading part is recognised in capitals too and comes out as "Software"; a profile's
    // subkeys are carried along.
    EXPECT_EQ(PolicyKeyOf("SOFTWARE\\Tevrin\\SerWedge\\Profiles\\Scale"),
              "Software\\Policies\\Tevrin\\SerWedge\\Profiles\\Scale");
    // A path that does not begin with Software is put whole under the policies.
    EXPECT_EQ(PolicyKeyOf("Tests\\SerWedge"), "Software\\Policies\\Tests\\SerWedge");
}

} // namespace
