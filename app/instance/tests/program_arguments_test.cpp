/*
 * Tests two independent things: the parser of the Linux program's options, by a table of argument
 * lists, and the choice of its folders, by direct calls. In the table an error is compared first
 * and ends the row, so the other values count only for command lines that are accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/instance/program_arguments.h"
#include "app/instance/program_log.h"

TEST(ProgramArguments, OptionsInBothFormsAndTheirMistakes)
{
    // The last two members have defaults, so rows that use neither --check nor --try leave them
    // out.
    struct Case {
        std::vector<std::string> args;
        std::string profile, config, error;
        bool check = false;
        // Null when no --try is expected. An empty text is something else: "--try=" is a valid
        // empty packet, whereas "--config=" counts as a missing file.
        const char* tryText = nullptr;
    };
    const Case cases[] = {
        {{}, "", "", ""},
        {{"--profile", "Scale"}, "Scale", "", ""},
        {{"--profile=Lane 2"}, "Lane 2", "", ""},
        {{"--config", "/tmp/a.conf", "--check"}, "", "/tmp/a.conf", "", true},
        {{"--try", "S S 0.125 kg"}, "", "", "", false, "S S 0.125 kg"},
        {{"--try="}, "", "", "", false, ""},
        {{"--profile"}, "", "", "Missing profile name after --profile"},
        {{"--profile", "a/b"}, "", "", "Invalid profile name: a/b"},
        {{"--profile", "../x"}, "", "", "Invalid profile name: ../x"},
        {{"--profile=A", "--profile=B"}, "A", "", "More than one profile: A, B"},
        {{"--config"}, "", "", "Missing settings file after --config"},
        {{"--config="}, "", "", "Missing settings file after --config"},
        {{"--try"}, "", "", "Missing packet after --try"},
        {{"/profile", "A"}, "", "", "Unknown command line argument: /profile"},
        {{"--profiles=A"}, "", "", "Unknown command line argument: --profiles=A"},
        {{"--check", "--try", "x"}, "", "", "--check and --try cannot go together", true, "x"},
    };
    for (const Case& c : cases) {
        std::string joined;
        // Brackets show in a failure message where each argument ends: [--try][S S 0.125 kg].
        for (const std::string& a : c.args) joined += "[" + a + "]";
        const TProgramArguments got = ParseProgramArguments(c.args);
        EXPECT_EQ(got.Error, c.error) << joined;
        // The values in error rows, such as profile A beside "More than one profile: A, B", are
        // therefore not checked.
        if (!c.error.empty()) continue;
        EXPECT_EQ(got.Profile, c.profile) << joined;
        EXPECT_EQ(got.ConfigFile, c.config) << joined;
        EXPECT_EQ(got.Check, c.check) << joined;
        EXPECT_EQ(got.Try.has_value(), c.tryText != nullptr) << joined;
        // When Try is missing the line above has already failed; the guard keeps an empty optional
        // from being read.
        if (c.tryText && got.Try) {
            EXPECT_EQ(*got.Try, c.tryText) << joined;
        }
    }
}

TEST(ProgramFolders, XdgVariableWhenAbsoluteElseTheHomeFolder)
{
    EXPECT_EQ(XdgProgramFolder("/s", "/home/u", ".local/state"), "/s/serwedge");
    EXPECT_EQ(XdgProgramFolder(nullptr, "/home/u", ".local/state"), "/home/u/.local/state/serwedge");
    // An empty variable counts as not absolute, and the slash that ends the home folder is not
    // doubled.
    EXPECT_EQ(XdgProgramFolder("", "/home/u/", ".config"), "/home/u/.config/serwedge");
    // A relative value is ignored, as the base directory rules say.
    EXPECT_EQ(XdgProgramFolder("state", "/home/u", ".local/state"), "/home/u/.local/state/serwedge");
    // The result is empty rather than a path that would depend on the current folder.
    EXPECT_EQ(XdgProgramFolder("state", "", ".local/state"), "");
    EXPECT_EQ(XdgProgramFolder(nullptr, nullptr, ".config"), "");
}
