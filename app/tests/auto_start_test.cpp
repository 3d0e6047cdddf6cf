// The "Start with Windows" command and the test whether a stored command
// starts this copy of the program.

#include <gtest/gtest.h>

#include "app/auto_start.h"

namespace {

constexpr char kProgram[] = "C:\\Program Files\\SerWedge\\SerWedge.exe";

TEST(AutoStart, CommandIsTheQuotedPath)
{
    EXPECT_EQ(AutoStartCommand(kProgram), "\"C:\\Program Files\\SerWedge\\SerWedge.exe\"");
    EXPECT_TRUE(AutoStartStartsProgram(AutoStartCommand(kProgram), kProgram));
}

TEST(AutoStart, StoredCommandStartsThisProgramOnlyWhenItNamesItsPath)
{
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
    for (const auto& c : cases)
        EXPECT_EQ(AutoStartStartsProgram(c.command, kProgram), c.startsProgram) << c.command;
}

TEST(AutoStart, UnknownProgramFileIsNeverStarted)
{
    EXPECT_FALSE(AutoStartStartsProgram("\"\"", ""));
    EXPECT_FALSE(AutoStartStartsProgram("", ""));
}

} // namespace
