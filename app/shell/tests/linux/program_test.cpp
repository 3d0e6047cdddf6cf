/*
 * Checks the program's exit statuses, its end by signals and the rule of one instance for each
 * profile. Every TProgramProcess has a home of its own, so the instance test passes the first
 * one's runtime folder to the other two; only there do their locks meet.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "program_process.h"

TEST(SerwedgeProgram, BadCommandLineIsToldWithExitStatus2)
{
    TProgramProcess process;
    const TProgramRun run = RunProgram(process, {"--profile", "a/b"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Errors.find("serwedge: Invalid profile name: a/b"), std::string::npos) << run.Errors;
    EXPECT_NE(run.Errors.find("Usage: serwedge"), std::string::npos) << run.Errors;
}

TEST(SerwedgeProgram, EndsBySigtermOrSigintWithStatus0)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        TProgramProcess process;
        process.Start({});
        ASSERT_TRUE(process.WaitUntilRunning());
        EXPECT_EQ(process.Stop(signal), 0) << "signal " << signal;
    }
}

TEST(SerwedgeProgram, EachProfileIsAnInstanceOfItsOwn)
{
    TProgramProcess process;
    process.Start({"--profile", "Scale"});
    ASSERT_TRUE(process.WaitUntilRunning("serwedge.scale.lock"));
    const std::string runtime = "XDG_RUNTIME_DIR=" + process.Home() + "/run";

    TProgramProcess same;
    same.Start({"--profile", "scale"}, {runtime});
    EXPECT_EQ(same.Wait(), 0);
    ASSERT_EQ(same.Lines().size(), 1u);
    EXPECT_EQ(same.Lines()[0], "<5>SerWedge scale is running already");

    // The default profile is another instance.
    TProgramProcess other;
    other.Start({}, {runtime});
    // Asked of process, not of other: the lock file lies in the run folder of process's home, and
    // WaitUntilRunning looks only in its own.
    EXPECT_TRUE(process.WaitUntilRunning("serwedge.lock")); // the lock of the default profile, held by other
    EXPECT_EQ(other.Stop(SIGTERM), 0);
    EXPECT_EQ(process.Stop(SIGTERM), 0);
}
