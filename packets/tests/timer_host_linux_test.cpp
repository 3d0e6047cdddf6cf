/*
 * Runs the Linux timer host on a real event loop, checking repeated ticks, stopping, restarting,
 * freeing mid-tick and creation without a loop.
 */
#include <gtest/gtest.h>

#include <memory>

#include "components/core/event_loop_linux.h"
#include "packets/timer_host.h"

namespace {

template <class TDone>
bool RunUntil(TEventLoop& loop, TDone done)
{
    const uint64_t until = TEventLoop::NowMs() + 30000;
    while (!done() && TEventLoop::NowMs() < until) loop.RunOnce(100);
    // Asked again, so a condition met in the last turn counts even past the deadline.
    return done();
}

} // namespace

TEST(TimerHostLinux, TicksOnTheLoopUntilKilledAndRestartsWithANewPeriod)
{
    // Declared before the host, whose constructor looks it up and whose destructor may still use
    // it.
    TEventLoop loop;
    int ticks = 0;
    std::unique_ptr<TTimerHost> host = MakeTimerHost([&] { ++ticks; });
    host->Start(1);
    ASSERT_TRUE(RunUntil(loop, [&] { return ticks >= 2; }));
    host->Kill();
    const int afterKill = ticks;
    loop.RunOnce(20);
    EXPECT_EQ(ticks, afterKill);
    host->Start(2);
    ASSERT_TRUE(RunUntil(loop, [&] { return ticks > afterKill; }));
}

TEST(TimerHostLinux, MayBeFreedFromItsOwnTick)
{
    TEventLoop loop;
    std::unique_ptr<TTimerHost> host;
    int ticks = 0;
    host = MakeTimerHost([&] {
        ++ticks;
        // Frees the stored callback mid-call; the host runs a copy, so the captures stay valid.
        host.reset();
    });
    host->Start(1);
    ASSERT_TRUE(RunUntil(loop, [&] { return !host; }));
    loop.RunOnce(20);
    EXPECT_EQ(ticks, 1);
}

TEST(TimerHostLinux, RefusesAThreadWithoutLoop)
{
    EXPECT_ANY_THROW(MakeTimerHost([] {}));
}
