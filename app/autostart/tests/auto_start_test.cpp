// The "Start with Windows" command and the test whether a stored command
// starts this copy of the program.

#include <gtest/gtest.h>

#include "app/autostart/auto_start.h"
#include "app/instance/profile.h"

namespace {

// The folder name holds a blank, so the tests below show whether a command keeps such a path in
// one piece. Each doubled backslash is one in the path itself.
constexpr char kProgram[] = "C:\\Program Files\\SerWedge\\SerWedge.exe";

TEST(AutoStart, CommandIsTheQuotedPath)
{
    // The exact text comes first, then the round trip: a command that is written must also be
    // recognized as starting the same program.
    EXPECT_EQ(AutoStartCommand(kProgram), "\"C:\\Program Files\\SerWedge\\SerWedge.exe\"");
    EXPECT_TRUE(AutoStartStartsProgram(AutoStartCommand(kProgram), kProgram));
}

TEST(AutoStart, StoredCommandStartsThisProgramOnlyWhenItNamesItsPath)
{
    // Each row is compared with kProgram as the default instance. Blanks and a tab around the
    // command are ignored, but anything after the closing quote, be it a switch or another pair of
    // quotes, makes the answer false, as does a path one letter short.
    const struct {
        const char* command;
        bool startsProgram;
    } cases[] = {
        {"\"C:\\Program Files\\SerWedge\\SerWedge.exe\"", true},
        {"\"c:\\program files\\serwedge\\SERWEDGE.EXE\"", true}, // case does not matter
        {"\"C:/Program Files/SerWedge/SerWedge.exe\"", true},    // nor the kind of slash
        {"  \"C:\\Program Files\\SerWedge\\SerWedge.exe\"\t", true},
        {"C:\\Program Files\\SerWedge\\SerWedge.exe", true}, // written by hand, no quotes
        {"\"D:\\Old\\SerWedge.exe\"", false},                // another copy
        {"\"C:\\Program Files\\SerWedge\\SerWedge.exe\" /min", false},
        {"\"C:\\Program Files\\SerWedge\\SerWedge.exe", false}, // quote not closed
        {"\"C:\\Program Files\\SerWedge\\SerWedge.ex\"", false},
        {"\"C:\\Program Files\\SerWedge\\SerWedge.exe\"\"\"", false},
        {"\"", false},
        {"\"\"", false},
        {"", false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed command tells which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(AutoStartStartsProgram(c.command, kProgram), c.startsProgram) << c.command;
}

TEST(AutoStart, UnknownProgramFileIsNeverStarted)
{
    // A plain comparison would find the empty path in the command equal to the empty program file,
    // so an unknown program has to be refused before the two are compared.
    EXPECT_FALSE(AutoStartStartsProgram("\"\"", ""));
    EXPECT_FALSE(AutoStartStartsProgram("", ""));
}

TEST(AutoStart, CommandOfTheDefaultInstanceAndOfAProfile)
{
    // A default TProfile stands for the default instance: its value has the bare name and its
    // command carries no switch.
    const TProfile none;
    const TProfile scale("Scale");
    EXPECT_EQ(none.AutoStartValueName(), kAutoStartValueName);
    EXPECT_EQ(AutoStartCommand("C:\\S W\\SerWedge.exe", none), "\"C:\\S W\\SerWedge.exe\"");
    // The profile's name is quoted even where it has no blank; for "Lane 2" below, the quotes keep
    // the name a single argument.
    EXPECT_EQ(AutoStartCommand("C:\\S W\\SerWedge.exe", scale),
              "\"C:\\S W\\SerWedge.exe\" /profile \"Scale\"");
    EXPECT_EQ(AutoStartCommand("C:\\SerWedge.exe", TProfile("Lane 2")),
              "\"C:\\SerWedge.exe\" /profile \"Lane 2\"");
}

TEST(AutoStart, ProfileCommandStartsOnlyThatProfile)
{
    const std::string program = "C:\\Program Files\\SerWedge\\SerWedge.exe";
    // Each command is asked about twice, for the profile "Scale" and for the default instance, and
    // no row is true for both: a profile switch rules out the default instance, its absence rules
    // out "Scale". The second row shows that a dash, a colon, capitals and extra blanks are
    // accepted too, while a switch that touches the closing quote is not.
    const struct {
        const char* command;
        bool startsScale;
        bool startsDefault;
    } cases[] = {
        {"\"C:\\Program Files\\SerWedge\\SerWedge.exe\" /profile \"Scale\"", true, false},
        {"\"c:\\program files\\serwedge\\serwedge.exe\"  -PROFILE:scale ", true, false},
        {"C:\\Program Files\\SerWedge\\SerWedge.exe /profile Scale", true, false}, // by hand, no quotes
        {"\"C:\\Program Files\\SerWedge\\SerWedge.exe\" /profile \"Lane 2\"", false, false},
        {"\"C:\\Program Files\\SerWedge\\SerWedge.exe\" /profile Scale /min", false, false},
        {"\"C:\\Program Files\\SerWedge\\SerWedge.exe\"/profile Scale", false, false},
        {"\"D:\\Old\\SerWedge.exe\" /profile Scale", false, false},
        {"\"C:\\Program Files\\SerWedge\\SerWedge.exe\"", false, true},
        {"C:\\Program Files\\SerWedge\\SerWedge.exe", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutoStartStartsProgram(c.command, program, TProfile("Scale")), c.startsScale) << c.command;
        EXPECT_EQ(AutoStartStartsProgram(c.command, program), c.startsDefault) << c.command;
    }
}

// The uninstall removes only values that "Start with Windows" could have
// written: ours by name, each read as the instance it names.
TEST(AutoStart, ValueNamesThatAreOurs)
{
    // The prefix must match in case, so "serwedge" is refused, while the rest is returned as
    // spelled: "SerWedge scale" gives "scale". The profile column counts only where ours is true.
    const struct {
        const char* name;
        bool ours;
        const char* profile;
    } cases[] = {
        {"SerWedge", true, ""},
        {"SerWedge Scale", true, "Scale"},
        {"SerWedge Lane 2", true, "Lane 2"},
        {"SerWedge scale", true, "scale"},
        {"SerWedge ", false, ""},
        {"SerWedge  Scale", false, ""}, // no name starts with a blank
        {"SerWedge Sc/ale", false, ""},
        {"SerWedgeScale", false, ""},
        {"serwedge", false, ""},
        {"OneDrive", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // An empty optional means a value that is not ours; the default instance is a profile
        // whose name is empty, so the two must not be confused.
        const auto profile = AutoStartValueProfile(c.name);
        EXPECT_EQ(profile.has_value(), c.ours) << c.name;
        // A failed EXPECT_EQ does not end the test, so the optional is checked again before it is
        // dereferenced.
        if (profile) {
            EXPECT_EQ(profile->Name(), c.profile) << c.name;
        }
    }
}

} // namespace
