/*
 * Tests that a profile's lock keeps out a second process, that it ends with its holder and that a
 * folder that cannot be made is reported. The rival is a forked child that tries for the lock and
 * answers through its exit code.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/instance/instance_lock_linux.h"

namespace {

std::string TempFolder()
{
    // A writable array, since mkdtemp puts the real name over the X's.
    char folder[] = "/tmp/serwedge-lock-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    return folder;
}

// Whether another process can take the profile's lock now.
bool OtherProcessGetsLock(const std::string& folder, const TProfile& profile)
{
    const pid_t child = fork();
    if (child == 0) {
        const TInstanceLock lock(folder, profile);
        // _exit leaves at once, so the child does not run the exit handlers or flush the output
        // buffers it copied from the test process.
        _exit(lock.Held() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(InstanceLockLinux, OneInstancePerProfileWhateverTheLetterCase)
{
    // Neither "runtime" nor "serwedge" exists yet, so holding the lock also shows that missing
    // parent folders are made.
    const std::string folder = TempFolder() + "/runtime/serwedge";
    const TInstanceLock lock(folder, TProfile("Scale"));
    ASSERT_TRUE(lock.Held()) << lock.Error();
    EXPECT_EQ(lock.Path(), folder + "/serwedge.scale.lock");
    EXPECT_FALSE(OtherProcessGetsLock(folder, TProfile("scale")));
    EXPECT_TRUE(OtherProcessGetsLock(folder, TProfile()));
    EXPECT_TRUE(OtherProcessGetsLock(folder, TProfile("Lane 2")));
}

TEST(InstanceLockLinux, FreeAgainOnceTheHolderHasGone)
{
    const std::string folder = TempFolder();
    {
        const TInstanceLock lock(folder, TProfile());
        ASSERT_TRUE(lock.Held());
        EXPECT_FALSE(OtherProcessGetsLock(folder, TProfile()));
    }
    EXPECT_TRUE(OtherProcessGetsLock(folder, TProfile()));
}

TEST(InstanceLockLinux, AFolderThatCannotBeMadeIsTold)
{
    // /proc takes no new folders, not even from root, so the failure does not depend on who runs
    // the test.
    const TInstanceLock lock("/proc/serwedge-no-such", TProfile());
    EXPECT_FALSE(lock.Held());
    EXPECT_NE(lock.Error().find("Cannot make the folder /proc/serwedge-no-such"), std::string::npos) << lock.Error();
}
