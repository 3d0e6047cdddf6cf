/*
 * Runs the program as a process with a configuration file of its own and compares its output and
 * exit status. A check ends with 1 when it has a problem to tell, and with 0 and no output
 * otherwise. A try ends with 0 even when the packet is ignored.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "program_process.h"

TEST(SerwedgeCheck, EachProblemOnALineOfItsOwnAndStatus1)
{
    struct Case {
        std::string config;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"Port = /dev/serial/by-id/usb-Scanner-if00\nEOP_Out = {enter}\n", 0, ""},
        {"NetworkPort = rfc2217://scale-1:4001\n", 0, ""},
        {"", 1, "No device is set: give Port (a serial device) or NetworkPort (a device server)\n"},
        {"Port = ttyS0\nKeyDelay = 5000\nEOP_Out = {entr}\nFilter = (\n", 1,
         "End key is not valid: \"{entr}\" names no key\n"
         "KeyDelay must be 0 to 1000 milliseconds, not 5000\n"
         "Filter pattern is not valid: missing ) at 2\n"},
        {"Port = ttyS0\nLine = 9600 8N\nFlow = rts\nKeyDelay = slow\n", 1,
         "CONFIG line 4: KeyDelay is not a number: 'slow'\n"
         "Line must be like 9600 8N1, not '9600 8N'\n"
         "Flow must be none, rtscts or xonxoff, not 'rts'\n"},
        {"Port = ttyS0\nEncoding = 99999\n", 1,
         "Encoding \"99999\" is not known (ANSI, UTF-8, OEM or a code page number); ANSI is used\n"},
        {"Port = ttyS0\nEncoding = 1361\n", 0, ""},
        {"Port = ttyS0\nTranslate = 1D={F8}\nTranslate = XY\n[dock]\nPrefix = x\n", 1,
         "CONFIG line 5: unknown section [dock] (a profile is [profile NAME])\n"
         "Translate is not valid: line 2: HH=KEYSTRING expected, not XY\n"},
    };
    for (const Case& c : cases) {
        TProgramProcess process;
        process.WriteConfig(c.config);
        const TProgramRun run = RunProgram(process, {"--check"});
        std::string expected = c.output;
        // The cases write CONFIG where the message has the path of the file, which the process
        // object supplies. Each pass replaces the first one left, so the path itself must not
        // contain that word, or the loop would not end.
        for (size_t at; (at = expected.find("CONFIG")) != std::string::npos;)
            expected.replace(at, 6, process.ConfigFile());
        EXPECT_EQ(run.Output, expected) << c.config;
        EXPECT_EQ(run.Status, c.status) << c.config;
    }
}

TEST(SerwedgeCheck, GivenFileThatDoesNotExistIsAProblem)
{
    TProgramProcess process;
    const TProgramRun run = RunProgram(process, {"--check", "--config", process.Home() + "/none.conf"});
    EXPECT_EQ(run.Status, 1);
    // Only the beginning is compared, so further problems may follow this line.
    EXPECT_EQ(run.Output.rfind(process.Home() + "/none.conf does not exist\n", 0), 0u) << run.Output;
}

TEST(SerwedgeTry, TellsWhatAPacketWouldTypeWithTheProfilesSettings)
{
    TProgramProcess process;
    // The settings above the section are those of a run without --profile. The Filter there does
    // not hold for Codes: its packets below do not begin with "S S" and are typed all the same.
    process.WriteConfig("EOP_Out = {enter}\n"
                        "Filter = ^S S\n"
                        "Extract = ([0-9.]+) kg\n"
                        "[profile Codes]\n"
                        "Translate = 1D={F8}\n"
                        "Prefix = {F2}\n"
                        "EOP_Out = {tab}\n");
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    // The first packet passes the Filter, Extract keeps its group, 0.125, and the end key follows.
    // A profile is found in either case of its name. The doubled backslash hands the program the
    // four characters \x1D, which it reads as one byte and translates to {F8}; 07 has no
    // translation and is shown as not typed.
    const Case cases[] = {
        {{"--try", "S S 0.125 kg"}, "Types: 0.125{enter}\n"},
        {{"--try", "S D 0.125 kg"}, "Ignored: the Filter finds no match\n"},
        {{"--profile", "codes", "--try", "]d2010950110153\\x1D17251231"}, "Types: {F2}]d2010950110153{F8}17251231{tab}\n"},
        {{"--profile", "Codes", "--try", "a\\x07b"}, "Types: {F2}a{07 not typed}b{tab}\n"},
    };
    for (const Case& c : cases) {
        const TProgramRun run = RunProgram(process, c.args);
        EXPECT_EQ(run.Status, 0) << c.args.back();
        EXPECT_EQ(run.Output, c.output) << c.args.back();
    }
}
