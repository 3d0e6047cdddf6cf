// The processor timer on Windows: a window timer of a hidden message-only
// window, driven by this thread's message loop. Waits are short and the
// checks are about occurrence and order, with generous time windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/core/sysutils.h"
#include "packets/data_processor.h"
#include "packets/marker_and_timeout.h"
#include "tools/testsupport/message_pump_win.h"

namespace {

constexpr DWORD kPatience = 5000; // far beyond any interval used here

class CountingProcessor : public TCustomDataProcessor {
public:
    void TimerExpired() override
    {
        TCustomDataProcessor::TimerExpired();
        Expiries.push_back(GetTickCount());
        if (FailOnExpiry) throw Exception("expiry failed");
    }
    std::vector<DWORD> Expiries;
    bool FailOnExpiry = false;
};

TEST(ProcessorTimerWin, StartTimerExpiresOnce)
{
    CountingProcessor p;
    p.StartTimer(50);
    EXPECT_TRUE(p.Timer().Enabled());
    ASSERT_TRUE(PumpUntil([&] { return !p.Expiries.empty(); }, kPatience));
    EXPECT_FALSE(p.Timer().Enabled());
    PumpFor(300);
    EXPECT_EQ(p.Expiries.size(), 1u);
}

TEST(ProcessorTimerWin, RestartCountsFromTheLastCall)
{
    CountingProcessor p;
    p.StartTimer(1000);
    // No message is handled before the restart, so however long this takes
    // the first countdown cannot be seen expiring.
    Sleep(300);
    const DWORD restarted = GetTickCount();
    p.StartTimer(1000);
    ASSERT_TRUE(PumpUntil([&] { return !p.Expiries.empty(); }, kPatience));
    // not the first countdown, which would have ended about 700 ms from here
    EXPECT_GE(p.Expiries[0] - restarted, 800u);
    PumpFor(300);
    EXPECT_EQ(p.Expiries.size(), 1u);
}

TEST(ProcessorTimerWin, StartTimerZeroStops)
{
    CountingProcessor p;
    p.StartTimer(0); // on a stopped timer: nothing
    p.StartTimer(50);
    p.StartTimer(0);
    EXPECT_FALSE(p.Timer().Enabled());
    PumpFor(400);
    EXPECT_TRUE(p.Expiries.empty());
}

TEST(ProcessorTimerWin, FailingOnTimerIsSwallowedAndTheTimerGoesOn)
{
    TProcessorTimer timer;
    int ticks = 0;
    timer.Interval = 30;
    timer.SetOnTimer([&](TObject*) {
        ++ticks;
        throw Exception("tick failed");
    });
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, kPatience));
    timer.SetEnabled(false);
}

TEST(ProcessorTimerWin, FailingExpiryOfAProcessorLeavesItUsable)
{
    CountingProcessor p;
    p.FailOnExpiry = true;
    p.StartTimer(50);
    ASSERT_TRUE(PumpUntil([&] { return p.Expiries.size() == 1; }, kPatience));
    p.StartTimer(50);
    EXPECT_TRUE(PumpUntil([&] { return p.Expiries.size() == 2; }, kPatience));
}

TEST(ProcessorTimerWin, DestroyedProcessorGetsNoLateExpiry)
{
    auto p = std::make_unique<CountingProcessor>();
    p->StartTimer(20);
    // The timer's window, and its expiry waiting in the queue, not yet handled.
    const HWND timerWindow = FindWindowExA(HWND_MESSAGE, nullptr, "SerWedgeProcessorTimer", nullptr);
    ASSERT_TRUE(timerWindow);
    MSG msg;
    const DWORD start = GetTickCount();
    while (!PeekMessageA(&msg, timerWindow, WM_TIMER, WM_TIMER, PM_NOREMOVE)) {
        ASSERT_LT(GetTickCount() - start, kPatience);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    p.reset();
    EXPECT_FALSE(IsWindow(timerWindow));
    // What was queued goes nowhere: the freed processor is not reached.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TEST(ProcessorTimerWin, DetectorTimeoutThroughTheMessageLoop)
{
    TDataProcessor dp;
    ConfigureMarkerAndTimeout(dp, "\r\n", 100);
    dp.ResetPackets();
    std::vector<std::string> events;
    dp.OnDataPacket = [&](TObject*, TDataPacket* packet) {
        events.push_back(std::to_string(packet->Index()) + ":" + packet->PacketData());
    };
    dp.OnTimeout = [&](TObject*) { events.push_back("timeout"); };

    const std::string noMarker = "4142";
    bool handled = false;
    dp.ProcessData(reinterpret_cast<const uint8_t*>(noMarker.data()), 4, handled);
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }, kPatience));
    EXPECT_EQ(events, std::vector<std::string>{"1:4142"});

    events.clear();
    const std::string withMarker = "4142\r\n";
    dp.ProcessData(reinterpret_cast<const uint8_t*>(withMarker.data()), 6, handled);
    EXPECT_EQ(events, std::vector<std::string>{"0:4142\r\n"});
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }, kPatience));
    EXPECT_EQ(events[1], "timeout");
    PumpFor(300);
    EXPECT_EQ(events.size(), 2u);
}

} // namespace
