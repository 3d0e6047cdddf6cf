/*
 * Exercises a TEventLoop on real timers, a real pipe and a real second thread. Each test has its
 * own loop, whose callbacks record into captured locals that the test then checks. Where a test
 * waits for callbacks it pumps the loop through RunUntil, while the post test blocks in Run until
 * Quit.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "components/core/event_loop_linux.h"

namespace {

// Runs the loop until done() or the loop has had nothing to do for a while.
template <class TDone>
bool RunUntil(TEventLoop& loop, TDone done)
{
    // A fixed deadline, 30000 ms after the call, which work done by the loop does not extend.
    // RunOnce gets a limit of 100 so that the deadline is looked at again.
    const uint64_t until = TEventLoop::NowMs() + 30000;
    while (!done() && TEventLoop::NowMs() < until) loop.RunOnce(100);
    return done();
}

} // namespace

TEST(EventLoopLinux, TimersRunInOrderOfTheirDueTimeAndKilledOnesNever)
{
    TEventLoop loop;
    std::vector<std::string> ran;
    // Added in the order 30, 10, 1, so the expected result cannot come from the order of adding.
    loop.AddTimer(30, false, [&] { ran.push_back("30"); });
    const int killed = loop.AddTimer(10, false, [&] { ran.push_back("killed"); });
    loop.AddTimer(1, false, [&] { ran.push_back("1"); });
    loop.KillTimer(killed);
    ASSERT_TRUE(RunUntil(loop, [&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"1", "30"}));
}

TEST(EventLoopLinux, RepeatingTimerGoesOnUntilKilledFromItsOwnCallback)
{
    TEventLoop loop;
    int ticks = 0;
    int id = 0;
    // The callback takes id by reference because its value is known only once AddTimer has
    // returned.
    id = loop.AddTimer(1, true, [&] {
        if (++ticks == 3) loop.KillTimer(id);
    });
    ASSERT_TRUE(RunUntil(loop, [&] { return ticks == 3; }));
    // Nothing due any more: a run with a short limit finds nothing to do.
    loop.RunOnce(20);
    EXPECT_EQ(ticks, 3);
}

TEST(EventLoopLinux, DescriptorCallbackSeesDataAndHangUp)
{
    TEventLoop loop;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::string got;
    bool hungUp = false;
    int id = 0;
    id = loop.Watch(pipeFds[0], POLLIN, [&](short revents) {
        char buffer[16];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
        // POLLHUP can come while bytes are still in the pipe, so the end counts only when read
        // also returns 0.
        if ((revents & POLLHUP) && n == 0) {
            hungUp = true;
            loop.Unwatch(id);
        }
    });
    ASSERT_EQ(write(pipeFds[1], "abc", 3), 3);
    ASSERT_TRUE(RunUntil(loop, [&] { return got == "abc"; }));
    close(pipeFds[1]);
    ASSERT_TRUE(RunUntil(loop, [&] { return hungUp; }));
    close(pipeFds[0]);
}

TEST(EventLoopLinux, PostFromAnotherThreadWakesTheLoopAndQuitEndsRun)
{
    TEventLoop loop;
    std::thread other([&] {
        loop.Post([&] { loop.Quit(7); });
    });
    EXPECT_EQ(loop.Run(), 7);
    other.join();
    // Once Quit has been called, a further pass reports false.
    EXPECT_FALSE(loop.RunOnce(0));
}

TEST(EventLoopLinux, CurrentIsTheLoopOfTheCallingThread)
{
    EXPECT_EQ(TEventLoop::Current(), nullptr);
    {
        TEventLoop loop;
        EXPECT_EQ(TEventLoop::Current(), &loop);
        std::thread([] { EXPECT_EQ(TEventLoop::Current(), nullptr); }).join();
    }
    EXPECT_EQ(TEventLoop::Current(), nullptr);
}

