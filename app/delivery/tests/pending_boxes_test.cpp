// Boxes held back until the keys injected before them have had their settle
// time, on the manual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/delivery/pending_boxes.h"
#include "tools/testsupport/packets/manual_clock.h"

namespace {

constexpr uint32_t kSettle = 200;

class PendingBoxesTest : public testing::Test {
protected:
    void SetUp() override
    {
        manual_clock::Reset();
        boxes.OnBusyChanged = [this](bool on) { trace.push_back(on ? "busy" : "idle"); };
        boxes.OnShowingChanged = [this](bool on) { trace.push_back(on ? "showing" : "shown"); };
    }
    // A box that records itself; while it is open, `whileOpen` runs (a box
    // handles messages, so timers and other work can run inside it).
    TPendingBoxes::TBox Box(const std::string& name, std::function<void()> whileOpen = nullptr)
    {
        return [this, name, whileOpen] {
            trace.push_back("open " + name);
            if (whileOpen) whileOpen();
            trace.push_back("close " + name);
        };
    }

    std::vector<std::string> trace;
    TPendingBoxes boxes{kSettle};
};

using Trace = std::vector<std::string>;

TEST_F(PendingBoxesTest, BoxOpensOnlyAfterTheSettleTimeSinceTheLastKeys)
{
    boxes.Post(Box("a"));
    EXPECT_EQ(trace, Trace{"busy"});
    EXPECT_TRUE(boxes.Busy());
    manual_clock::Advance(kSettle - 50);
    boxes.KeysInjected(); // more keys of the same packet: the time starts again
    manual_clock::Advance(kSettle - 1);
    EXPECT_EQ(trace, Trace{"busy"});
    EXPECT_EQ(boxes.Waiting(), 1u);

    manual_clock::Advance(1);
    EXPECT_EQ(trace, (Trace{"busy", "showing", "open a", "close a", "shown", "idle"}));
    EXPECT_FALSE(boxes.Busy());
    EXPECT_EQ(manual_clock::RunningTimers(), 0);

    // Keys with no box waiting change nothing.
    boxes.KeysInjected();
    manual_clock::Advance(10 * kSettle);
    EXPECT_EQ(trace.size(), 6u);
}

TEST_F(PendingBoxesTest, BoxesOpenInTurnInTheirOrderNeverOneInsideAnother)
{
    // The first box runs a message loop long enough for any timer to fire,
    // and a further box is posted while it is open.
    boxes.Post(Box("a", [this] {
        boxes.Post(Box("c"));
        manual_clock::Advance(5 * kSettle);
    }));
    boxes.Post(Box("b"));
    manual_clock::Advance(kSettle);
    EXPECT_EQ(trace, (Trace{"busy", "showing", "open a", "close a", "open b", "close b", "open c", "close c",
                            "shown", "idle"}));
}

TEST_F(PendingBoxesTest, KeysInjectedWhileABoxIsOpenMakeTheNextBoxWaitAgain)
{
    boxes.Post(Box("a", [this] { boxes.KeysInjected(); }));
    boxes.Post(Box("b"));
    manual_clock::Advance(kSettle);
    EXPECT_EQ(trace, (Trace{"busy", "showing", "open a", "close a", "shown"}));
    EXPECT_TRUE(boxes.Busy()); // received data keeps waiting for b
    manual_clock::Advance(kSettle - 1);
    EXPECT_EQ(trace.size(), 5u);
    manual_clock::Advance(1);
    EXPECT_EQ(trace, (Trace{"busy", "showing", "open a", "close a", "shown", "showing", "open b", "close b",
                            "shown", "idle"}));
}

TEST_F(PendingBoxesTest, ABoxThatFailsDoesNotStopTheOthers)
{
    boxes.Post([] { throw std::runtime_error("no box"); });
    boxes.Post(Box("b"));
    manual_clock::Advance(kSettle);
    EXPECT_EQ(trace, (Trace{"busy", "showing", "open b", "close b", "shown", "idle"}));
}

TEST(PendingBoxes, DestroyedWhileABoxIsOpen)
{
    manual_clock::Reset();
    auto* boxes = new TPendingBoxes(kSettle);
    int shown = 0;
    boxes->Post([&] {
        ++shown;
        delete boxes; // the owner goes away from inside the box's loop
    });
    boxes->Post([&] { ++shown; });
    manual_clock::Advance(kSettle);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
}

} // namespace
