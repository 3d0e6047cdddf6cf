// The command line, the profile name rules and everything a profile names.

#include <gtest/gtest.h>

#include "app/instance/command_line.h"
#include "app/instance/profile.h"

namespace {

// The rows go through the whole parser, splitting and name rules included. Without quotes "Lane 2"
// is two arguments: Lane is taken as the name and the 2 left over is the error. The names of 32
// and 33 digits stand on either side of the length limit.
TEST(CommandLine, ProfileSwitchInEveryFormAndEveryMistake)
{
    const struct {
        const char* arguments;
        // Empty in each row with an error, even when a valid name came first: "/profile Scale
        // /min" must not leave Scale behind, so a caller cannot start a profile from a command
        // line that was refused.
        const char* profile;
        // The exact text. It repeats the argument as it was typed, so "-PROFILE" keeps its
        // capitals although switches are matched without regard to case.
        const char* error;
    } cases[] = {
        {"", "", ""},
        {"   \t ", "", ""},
        {"/profile Scale", "Scale", ""},
        {"-profile Scale", "Scale", ""},
        {"/PROFILE Scale", "Scale", ""},
        {"-Profile scale", "scale", ""},
        {"/profile:Scale", "Scale", ""},
        {"-pRoFiLe:Scale", "Scale", ""},
        {"  /profile   Scale  ", "Scale", ""},
        {"/profile \"Lane 2\"", "Lane 2", ""},
        {"/profile:\"Lane 2\"", "Lane 2", ""},
        {"\"/profile:Lane 2\"", "Lane 2", ""},
        {"/profile Lane_2-b", "Lane_2-b", ""},
        {"/profile 12345678901234567890123456789012", "12345678901234567890123456789012", ""},
        {"/profile 123456789012345678901234567890123", "",
         "Invalid profile name: 123456789012345678901234567890123"},
        {"/profile Lane 2", "", "Unknown command line argument: 2"},
        {"/profile \"Lane 2 \"", "", "Invalid profile name: Lane 2 "},
        {"/profile \" Lane\"", "", "Invalid profile name:  Lane"},
        {"/profile \"\"", "", "Invalid profile name: "},
        {"/profile Sc/ale", "", "Invalid profile name: Sc/ale"},
        {"/profile ..\\x", "", "Invalid profile name: ..\\x"},
        {"/profile Sc\"a\"le", "Scale", ""}, // quotes group and go, as everywhere
        {"/profile Wa\xE4ge", "", "Invalid profile name: Wa\xE4ge"},
        {"/profile", "", "Missing profile name after /profile"},
        {"/profile:", "", "Missing profile name after /profile:"},
        {"-PROFILE", "", "Missing profile name after -PROFILE"},
        {"/profiles Scale", "", "Unknown command line argument: /profiles"},
        {"/profile=Scale", "", "Unknown command line argument: /profile=Scale"},
        {"profile Scale", "", "Unknown command line argument: profile"},
        {"/min", "", "Unknown command line argument: /min"},
        {"Scale", "", "Unknown command line argument: Scale"},
        {"/profile Scale /min", "", "Unknown command line argument: /min"},
        {"/profile Scale /profile Lane", "", "More than one profile: Scale, Lane"},
        {"/profile Scale -profile:scale", "", "More than one profile: Scale, scale"},
    };
    for (const auto& c : cases) {
        const TCommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.Profile, c.profile) << c.arguments;
        EXPECT_EQ(line.Error, c.error) << c.arguments;
        // No form of the profile switch, right or wrong, may be taken for the request to remove
        // the automatic start.
        EXPECT_FALSE(line.RemoveAutoStart) << c.arguments;
    }
}

// What the package's uninstall runs: the switch alone, in any form.
TEST(CommandLine, RemoveAutoStartStandsAlone)
{
    // A second argument withdraws the request, whether it comes before or after the switch. The
    // error names the first argument that is not the switch itself: with "/profile Scale
    // /removeautostart" that is /profile, not Scale.
    const struct {
        const char* arguments;
        // True only in the rows without an error, so a refused command line removes nothing.
        bool remove;
        const char* error;
    } cases[] = {
        {"/removeautostart", true, ""},
        {"-RemoveAutoStart", true, ""},
        {"  /REMOVEAUTOSTART ", true, ""},
        {"/removeautostart /profile Scale", false, "Nothing goes with /removeautostart: /profile"},
        {"/profile Scale /removeautostart", false, "Nothing goes with /removeautostart: /profile"},
        {"/removeautostart x", false, "Nothing goes with /removeautostart: x"},
        {"/removeautostarts", false, "Unknown command line argument: /removeautostarts"},
        {"/removeautostart:", false, "Unknown command line argument: /removeautostart:"},
    };
    for (const auto& c : cases) {
        const TCommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.RemoveAutoStart, c.remove) << c.arguments;
        EXPECT_EQ(line.Error, c.error) << c.arguments;
        // Holds for the rows that name Scale too: the profile is dropped together with the
        // request.
        EXPECT_EQ(line.Profile, "") << c.arguments;
    }
}

// The C++ escapes hide what the splitter sees. The row marked odd is a, backslash, quote, b: the
// backslash makes the quote literal. In the row marked even, two backslashes before the quote
// become one and the quote closes the group, so b is an argument of its own. A doubled quote
// inside a group gives one literal quote. An empty pair of quotes is still an argument, which goes
// with the first test's difference between an invalid empty name and a missing one.
TEST(CommandLine, SplitsAsTheWindowsRunTimeDoes)
{
    const struct {
        const char* arguments;
        std::vector<std::string> split;
    } cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"\"a \"\"b\"\" c\"", {"a \"b\" c"}},
        {"a\\\\b", {"a\\\\b"}},        // backslashes without a quote stay
        {"a\\\"b", {"a\"b"}},          // odd: a literal quote
        {"\"a\\\\\" b", {"a\\", "b"}}, // even: half of them, and the quote groups
        {"\"open", {"open"}},          // an unclosed quote runs to the end
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.arguments), c.split) << c.arguments;
}

// A blank is refused at either end but allowed inside, even twice in a row. The 32 and 33
// character names pin the length limit from both sides.
TEST(ProfileName, Rules)
{
    const struct {
        // A std::string and not a char pointer, so that a row can hold a zero byte: with its
        // length of 6 given, "Sc\0ale" arrives whole, while a plain literal would end at "Sc" and
        // test another name.
        std::string name;
        bool valid;
    } cases[] = {
        {"Scale", true},     {"a", true},
        {"Lane 2", true},    {"lane-2_B", true},
        {"0", true},         {std::string(32, 'x'), true},
        {"", false},         {std::string(33, 'x'), false},
        {" Scale", false},   {"Scale ", false},
        {"Sc\tale", false},  {"Sc.ale", false},
        {"Sc\\ale", false},  {"Sc:ale", false},
        {"Sc*ale", false},   {"Sc\"ale", false},
        {"Wa\xE4ge", false}, {std::string("Sc\0ale", 6), false},
        {"Lane  2", true}, // blanks inside are allowed
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidProfileName(c.name), c.valid) << c.name;
}

// These texts tie the program to what is already on a user's machine. With another settings key an
// instance would not find the settings saved before, and with another mutex name it would not meet
// an instance that uses this one.
TEST(Profile, DefaultInstanceKeepsEveryNameItHasAlwaysHad)
{
    const TProfile none;
    EXPECT_TRUE(none.IsDefault());
    EXPECT_EQ(none.SettingsKey(), "Software\\Tevrin\\SerWedge");
    EXPECT_EQ(none.InstanceMutexName(), "TevrinSerWedge");
    // The log takes the program file's name with its extension replaced; a name without an
    // extension just gets ".log" added.
    EXPECT_EQ(none.LogFileName("SerWedge.exe"), "SerWedge.log");
    EXPECT_EQ(none.LogFileName("wedge"), "wedge.log");
    EXPECT_EQ(none.CaptionSuffix(), "");
    EXPECT_EQ(none.DisplayName(), "SerWedge");
    EXPECT_EQ(none.PortLabel("COM3"), "COM3");
}

TEST(Profile, NamesDerivedFromTheProfile)
{
    const TProfile scale("Scale");
    EXPECT_FALSE(scale.IsDefault());
    EXPECT_EQ(scale.SettingsKey(), "Software\\Tevrin\\SerWedge\\Profiles\\Scale");
    // Kernel object names are case-sensitive and registry keys are not. Scale and sCALE share one
    // settings key, so the mutex name is put in lower case to make them one instance too; the
    // other names keep the letters as given.
    EXPECT_EQ(scale.InstanceMutexName(), "TevrinSerWedge.scale");
    EXPECT_EQ(TProfile("sCALE").InstanceMutexName(), "TevrinSerWedge.scale");
    EXPECT_EQ(scale.LogFileName("SerWedge.exe"), "SerWedge-Scale.log");
    EXPECT_EQ(scale.CaptionSuffix(), " - Scale");
    EXPECT_EQ(scale.DisplayName() + " connected to COM3", "SerWedge Scale connected to COM3");
    EXPECT_EQ(scale.DisplayName() + " is disconnected", "SerWedge Scale is disconnected");
    EXPECT_EQ(scale.PortLabel("COM3"), "COM3 (Scale)");
    EXPECT_EQ(scale.AutoStartValueName(), "SerWedge Scale");
    // The command that is written is read back as the same profile.
    const TCommandLine line = ParseCommandLine(TProfile("Lane 2").AutoStartArguments());
    // The blank in "Lane 2" makes this a real test: unless the written arguments quote the name,
    // the parser reads Lane and stumbles over the 2.
    EXPECT_EQ(line.Profile, "Lane 2");
    EXPECT_EQ(line.Error, "");
}

// Started again after an upgrade closed it, an instance is the same one.
TEST(Profile, RestartArgumentsStartTheSameInstance)
{
    // The empty name stands for the default instance, whose restart arguments must parse to no
    // profile and no error.
    for (const char* name : {"", "Scale", "Lane 2"}) {
        SCOPED_TRACE(name);
        const TProfile profile = *name ? TProfile(name) : TProfile();
        const TCommandLine line = ParseCommandLine(profile.RestartArguments());
        EXPECT_EQ(line.Profile, name);
        EXPECT_EQ(line.Error, "");
        EXPECT_FALSE(line.RemoveAutoStart);
    }
    // The quotes are part of the contract: the text is handed to Windows as it stands and split
    // again by the new process.
    EXPECT_EQ(TProfile("Lane 2").RestartArguments(), "/profile \"Lane 2\"");
}

} // namespace
