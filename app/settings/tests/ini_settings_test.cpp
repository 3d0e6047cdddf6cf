/*
 * Checks how the policy, user and recommended files together become the settings in force.
 * Document builds each file in memory and Load hands the three to LoadIniSettings, so nothing is
 * read from disk. The tests then compare the values, the names the policy enforces and the
 * problems. Problems come in three lists that the tests keep apart: those of the settings, those
 * of the port, and those of unknown names and sections in the files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings/ini_layers.h"
#include "app/settings/setting_values.h"

namespace {

// A document as inih would give it: "[section]" lines start a section,
// "name = value" lines are entries (the value as inih leaves it, trimmed).
TIniDocument Document(const std::string& path, const std::vector<std::string>& lines)
{
    TIniDocument document;
    document.Path = path;
    int number = 0;
    for (const std::string& line : lines) {
        // Section lines are counted too, so the number is the one the line would have in a real
        // file.
        ++number;
        // front() needs a character, so a line given here must not be empty.
        if (line.front() == '[') {
            // Drops the two brackets: "[profile A]" becomes "profile A".
            document.Sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        // Entries before the first header go into a section with an empty name, the one the
        // default profile reads.
        if (document.Sections.empty()) document.Sections.push_back({"", {}});
        // Splits at the first " = " with its blanks, which each entry line must contain.
        // "Translate = 1D={F8}" gives the value "1D={F8}", whose own = is kept.
        const size_t eq = line.find(" = ");
        document.Sections.back().Entries.push_back({line.substr(0, eq), line.substr(eq + 3), number});
    }
    return document;
}

TIniLoaded Load(std::optional<TIniDocument> policy, std::optional<TIniDocument> user,
                std::optional<TIniDocument> recommended, const std::string& profile = "")
{
    // The files stand in order of precedence, the policy first; nullopt means that the layer has
    // no file. An empty profile is the default one.
    return LoadIniSettings(TIniFiles{std::move(policy), std::move(user), std::move(recommended)}, profile);
}

} // namespace

TEST(IniSettings, RegistryValueNamesAndMeaningsInAnyLetterCase)
{
    // "eop_in" and "translate" are in lower case on purpose. The two Translate lines must both
    // arrive, in file order, whereas the other names hold a single value.
    const TIniLoaded loaded = Load(std::nullopt,
                                   Document("u.conf", {"eop_in = 0D0A", "EOP_Out = {tab}", "KeyDelay = 20",
                                                       "Translate = 1D={F8}", "translate = 04=", "Filter = ^ST,",
                                                       "Prefix = \" \"", "TargetWindow = exe:gedit",
                                                       "Encoding = UTF-8", "SkipRepeats = 2000"}),
                                   std::nullopt);
    const TSettings& s = loaded.Settings.Settings;
    EXPECT_EQ(s.EndMarker, "0D0A");
    EXPECT_EQ(s.EndKeys, "{tab}");
    EXPECT_EQ(s.KeyDelay, 20u);
    EXPECT_EQ(s.Translate, (std::vector<std::string>{"1D={F8}", "04="}));
    EXPECT_EQ(s.Filter, "^ST,");
    EXPECT_EQ(s.Prefix, " "); // the quotes keep the blank
    EXPECT_EQ(s.TargetWindow, "exe:gedit");
    EXPECT_EQ(s.Encoding, "UTF-8");
    EXPECT_EQ(s.SkipRepeats, 2000u);
    EXPECT_TRUE(loaded.Settings.Problems.empty()) << loaded.Settings.Problems.front();
    EXPECT_TRUE(loaded.FileProblems.empty()) << loaded.FileProblems.front();
}

TEST(IniSettings, EachProfileReadsItsOwnSectionOnly)
{
    const TIniDocument user = Document("u.conf", {"EOP_Out = {tab}", "KeyDelay = 5", "[profile Scale]",
                                                  "EOP_Out = {enter}", "[profile Lane 2]", "KeyDelay = 7"});
    struct Case {
        std::string profile, endKeys;
        uint32_t keyDelay;
    };
    // "scale" finds [profile Scale], so profile names match in any letter case. Lane 2 sets no
    // EOP_Out and gets an empty one, not the {tab} of the default profile.
    const Case cases[] = {
        {"", "{tab}", 5},
        {"Scale", "{enter}", 0}, // no value inherited from the default profile
        {"scale", "{enter}", 0},
        {"Lane 2", "", 7},
        {"Other", "", 0}, // no section: the defaults
    };
    for (const Case& c : cases) {
        const TSettings s = Load(std::nullopt, user, std::nullopt, c.profile).Settings.Settings;
        EXPECT_EQ(s.EndKeys, c.endKeys) << c.profile;
        EXPECT_EQ(s.KeyDelay, c.keyDelay) << c.profile;
    }
}

TEST(IniSettings, SiteFilesLayeredAsThePoliciesAreOnWindows)
{
    struct Case {
        const char* policy;
        const char* user;
        const char* recommended;
        uint32_t keyDelay;
        bool enforced;
        const char* problem;
    };
    // The enforced flag is true just where the policy's value is the one used. With 5000 in the
    // policy the user's 10 wins and KeyDelay is not enforced, so the user can still change it. A
    // number out of range is told without its place, while text that is no number is told with
    // file and line.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 0, false, nullptr},
        {nullptr, nullptr, "30", 30, false, nullptr},
        {nullptr, "10", "30", 10, false, nullptr},
        {"50", "10", "30", 50, true, nullptr},
        {"50", nullptr, nullptr, 50, true, nullptr},
        // An administrator's value that cannot be used is told, and the
        // next layer's is used.
        {"5000", "10", "30", 10, false,
         "Policy value 'KeyDelay' cannot be used: KeyDelay must be 0 to 1000 milliseconds, not 5000"},
        {nullptr, nullptr, "5000", 0, false,
         "Recommended value 'KeyDelay' cannot be used: KeyDelay must be 0 to 1000 milliseconds, not 5000"},
        {"fast", "10", nullptr, 10, false,
         "Policy value 'KeyDelay' cannot be used: policy.conf line 1: KeyDelay is not a number: 'fast'"},
    };
    for (const Case& c : cases) {
        const auto file = [](const char* path, const char* value) -> std::optional<TIniDocument> {
            // A missing value still gives a file, one that sets something else, so the cases test
            // a layer that exists but does not hold KeyDelay.
            if (!value) return Document(path, {"EOP_Out = {enter}"});
            return Document(path, {std::string("KeyDelay = ") + value});
        };
        const TIniLoaded loaded = Load(file("policy.conf", c.policy), file("user.conf", c.user),
                                       file("recommended.conf", c.recommended));
        const std::string label = std::string(c.policy ? c.policy : "-") + "/" + (c.user ? c.user : "-") + "/" +
                                  (c.recommended ? c.recommended : "-");
        EXPECT_EQ(loaded.Settings.Settings.KeyDelay, c.keyDelay) << label;
        EXPECT_EQ(HoldsSettingName(loaded.Settings.Enforced, "KeyDelay"), c.enforced) << label;
        if (c.problem) {
            // Stops the test here when the list is empty, as front() below needs an element.
            ASSERT_FALSE(loaded.Settings.Problems.empty()) << label;
            EXPECT_EQ(loaded.Settings.Problems.front(), c.problem) << label;
        } else {
            EXPECT_TRUE(loaded.Settings.Problems.empty()) << label << ": " << loaded.Settings.Problems.front();
        }
    }
}

TEST(IniSettings, PortLineAndFlowInPlaceOfTheRegistryRecord)
{
    struct Case {
        std::vector<std::string> lines;
        std::string port, line, flow, problem;
    };
    // A refused value leaves the default in place and adds one problem. "ttyUSB0" gets "/dev/" in
    // front, but "dev/ttyS0" has a slash without starting with one and is refused. 5000000 is read
    // as a number and fails the limit of 4000000, so it has a message of its own; 0 and
    // 99999999999 are told as a line of the wrong form.
    const Case cases[] = {
        {{}, "", "9600 8N1", "rtscts", ""},
        {{"Port = /dev/serial/by-id/usb-X-if00", "Line = 19200 7E1", "Flow = none"},
         "/dev/serial/by-id/usb-X-if00",
         "19200 7E1",
         "none",
         ""},
        {{"Port = ttyUSB0", "Line = 115200 8n2", "Flow = XonXoff"}, "/dev/ttyUSB0", "115200 8N2", "xonxoff", ""},
        {{"Line = 2400 5M1.5"}, "", "2400 5M1.5", "rtscts", ""},
        {{"Port = dev/ttyS0"}, "", "9600 8N1", "rtscts",
         "Port must be a device path such as /dev/ttyUSB0, not 'dev/ttyS0'"},
        {{"Line = 9600"}, "", "9600 8N1", "rtscts", "Line must be like 9600 8N1, not '9600'"},
        {{"Line = 9600 9N1"}, "", "9600 8N1", "rtscts", "Line must be like 9600 8N1, not '9600 9N1'"},
        {{"Line = 9600 8X1"}, "", "9600 8N1", "rtscts", "Line must be like 9600 8N1, not '9600 8X1'"},
        {{"Line = 9600 8N3"}, "", "9600 8N1", "rtscts", "Line must be like 9600 8N1, not '9600 8N3'"},
        {{"Line = 0 8N1"}, "", "9600 8N1", "rtscts", "Line must be like 9600 8N1, not '0 8N1'"},
        {{"Line = 99999999999 8N1"}, "", "9600 8N1", "rtscts", "Line must be like 9600 8N1, not '99999999999 8N1'"},
        {{"Line = 5000000 8N1"}, "", "9600 8N1", "rtscts", "Line: the baud rate must be at most 4000000, not 5000000"},
        {{"Flow = hardware"}, "", "9600 8N1", "rtscts", "Flow must be none, rtscts or xonxoff, not 'hardware'"},
    };
    for (const Case& c : cases) {
        const std::string label = c.lines.empty() ? "(none)" : c.lines.front();
        const TIniLoaded loaded = Load(std::nullopt, Document("u.conf", c.lines), std::nullopt);
        EXPECT_EQ(loaded.Port.Settings.Port, c.port) << label;
        EXPECT_EQ(LineText(loaded.Port.Settings.Line), c.line) << label;
        // The flow is kept in the line's Control but does not show in LineText, so it needs its
        // own comparison.
        EXPECT_EQ(FlowText(loaded.Port.Settings.Line.Control), c.flow) << label;
        if (c.problem.empty()) {
            EXPECT_TRUE(loaded.Port.Problems.empty()) << label << ": " << loaded.Port.Problems.front();
        } else {
            ASSERT_EQ(loaded.Port.Problems.size(), 1u) << label;
            EXPECT_EQ(loaded.Port.Problems.front(), c.problem) << label;
        }
    }
}

TEST(IniSettings, PolicyFixesThePortAndABadOneIsPassedOver)
{
    // Port, Line and Flow are layered one by one: the policy gives the port and the flow but no
    // line, so the user's 19200 is used and outranks the recommended 4800. Enforced then holds two
    // names and not Line.
    TIniLoaded loaded = Load(Document("p.conf", {"Port = /dev/ttyS9", "Flow = none"}),
                             Document("u.conf", {"Port = /dev/ttyUSB0", "Flow = xonxoff", "Line = 19200 8N1"}),
                             Document("r.conf", {"Line = 4800 8N1"}));
    EXPECT_EQ(loaded.Port.Settings.Port, "/dev/ttyS9");
    EXPECT_EQ(LineText(loaded.Port.Settings.Line), "19200 8N1");
    EXPECT_EQ(loaded.Port.Settings.Line.Control, TComFlowCode::None);
    EXPECT_EQ(loaded.Port.Enforced, (std::vector<std::string>{"Port", "Flow"}));

    // A policy value that cannot be used must not lock the setting: the user's line stays in
    // force, Enforced is empty and the problem names the policy.
    loaded = Load(Document("p.conf", {"Line = fast"}), Document("u.conf", {"Line = 19200 8N1"}), std::nullopt);
    EXPECT_EQ(LineText(loaded.Port.Settings.Line), "19200 8N1");
    EXPECT_TRUE(loaded.Port.Enforced.empty());
    ASSERT_EQ(loaded.Port.Problems.size(), 1u);
    EXPECT_EQ(loaded.Port.Problems[0], "Policy value 'Line' cannot be used: Line must be like 9600 8N1, not 'fast'");
}

TEST(IniSettings, UnknownNamesAndSectionsAreToldWithTheirPlace)
{
    const TIniLoaded loaded =
        Load(std::nullopt,
             Document("u.conf", {"Fliter = x", "ComConfig = 01", "[profile A]", "Port = /dev/ttyS0", "[scale]",
                                 "Port = /dev/ttyS1"}),
             Document("r.conf", {"KeyDelay = 1", "Colour = red"}));
    EXPECT_EQ(loaded.FileProblems,
              (std::vector<std::string>{"u.conf line 1: unknown setting 'Fliter'",
                                        "u.conf line 2: unknown setting 'ComConfig'",
                                        "u.conf line 6: unknown section [scale] (a profile is [profile NAME])",
                                        "r.conf line 2: unknown setting 'Colour'"}));
}

TEST(IniSettings, EveryRegistryValueButTheRecordIsAKnownName)
{
    // The one list of values: each name the registry keeps is a setting of
    // the file too, so that no value is missing from either.
    std::vector<std::string> lines;
    // Only the names are under test, so "0" will do even for settings that could not use it. The
    // record is left out because a file has Port, Line and Flow in its place.
    for (const TSettingValueInfo& info : SettingValues())
        if (info.Kind != TSettingValueKind::Record) lines.push_back(std::string(info.Name) + " = 0");
    EXPECT_TRUE(UnknownIniEntries(Document("u.conf", lines)).empty());
}
