// The rules every device link keeps, shown on the recording link that the
// native tests of the program feed their bytes through.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/core/device_link.h"
#include "components/core/sysutils.h"
#include "tools/testsupport/recording_link.h"
#include "tools/testsupport/recording_receiver.h"

namespace {

// Starts each test with a closed link that is already joined to a recording receiver, and notes
// the reason of every close in order.
class DeviceLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.SetDataProcessor(&receiver);
        link.OnClose = [this](TObject*) { closes.push_back(link.CloseReason()); };
    }

    TJournal journal;
    // Takes the journal's address, so the journal is declared before it and outlives it.
    TRecordingReceiver receiver{&journal};
    TRecordingLink link;
    std::vector<TDeviceLink::TCloseReason> closes;
};

// Holds nest: data flows again only when the outermost one has ended. Block "1" arrives before any
// hold and goes straight through, while "2", "3" and "4" wait.
TEST_F(DeviceLinkTest, HeldDataWaitsInOrderAndGoesOverAtTheLoopsTurnAfterTheLastHold)
{
    link.SetActive(true);
    link.Feed("1");
    {
        TDeviceLink::ReceiveHold outer(link);
        link.Feed("2");
        {
            TDeviceLink::ReceiveHold inner(link);
            link.Feed("3");
        }
        // The inner hold has ended, but the outer one still counts.
        EXPECT_TRUE(link.ReceiveHeld());
        link.Feed("4");
        // Even a turn of the loop must not hand anything over during a hold.
        link.Pump();
        EXPECT_EQ(receiver.Received, "1") << "handed over during a hold";
    }
    EXPECT_FALSE(link.ReceiveHeld());
    // Not from inside the holder that let go: at the loop's next turn.
    EXPECT_EQ(receiver.Received, "1");
    EXPECT_EQ(link.Waiting(), 3u);
    // Feeding "5" also gives the link its turn. The three waiting blocks go first, each still a
    // block of its own, so the order of arrival is kept.
    link.Feed("5");
    EXPECT_EQ(receiver.Blocks, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // A depth of 1 means that the receiver was never entered again while it was handling a block.
    EXPECT_EQ(receiver.MaxDepth, 1);
}

TEST_F(DeviceLinkTest, BlocksFedWhileTheReceiverHandlesOneFollowItAndNeverNest)
{
    link.SetActive(true);
    receiver.OnBlock = [this](const uint8_t* data, int) {
        // Here "b" arrives while "a" is still being handled. It has to wait until that call
        // returns, yet still come before "c".
        if (data[0] == 'a') link.Feed("b"); // the receiver's own loop turns
    };
    link.Feed("a");
    link.Feed("c");
    EXPECT_EQ(receiver.Blocks, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(receiver.MaxDepth, 1);
}

// The link is reported lost three times but closes once, with the first reason. "stale" is held at
// that moment and is dropped with the connection.
TEST_F(DeviceLinkTest, ALostLinkClosesOnceAndWhatWaitedGoesWithIt)
{
    link.SetActive(true);
    {
        TDeviceLink::ReceiveHold hold(link);
        link.Feed("stale");
        link.Lose();
        link.Lose();
        link.DeviceRemoved();
    }
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(closes, (std::vector<TDeviceLink::TCloseReason>{TDeviceLink::crDeviceFailure}));
    EXPECT_EQ(journal, (TJournal{"mekOpened", "mekClosed"}));
    // Neither a late turn of the loop nor data fed to a closed link may reach the receiver.
    link.Pump();
    link.Feed("while closed");
    EXPECT_EQ(receiver.Calls, 0);

    link.SetActive(true);
    link.Feed("fresh");
    link.SetActive(false);
    // Only "fresh" shows up, so nothing from the lost connection leaked into the new one.
    EXPECT_EQ(receiver.Received, "fresh");
    EXPECT_EQ(closes, (std::vector<TDeviceLink::TCloseReason>{TDeviceLink::crDeviceFailure,
                                                              TDeviceLink::crRequested}));
    EXPECT_EQ(link.Journal, (std::vector<std::string>{"open", "lost", "open", "close"}));
}

// An open that fails at once throws from BeginOpen. One that is pending reports its end through
// OnOpenDone, whether it worked or not, and done counts those reports.
TEST_F(DeviceLinkTest, OpensThatFailOrTakeLongAreToldAsTheWindowExpects)
{
    int done = 0;
    link.OnOpenDone = [&](TObject*) { ++done; };

    link.FailOpens = true;
    EXPECT_THROW(link.BeginOpen(250), Exception);
    EXPECT_FALSE(link.Active());

    link.SlowOpens = true;
    EXPECT_EQ(link.BeginOpen(250), TDeviceLink::TOpenStart::Pending);
    // The second call joins the open under way, which is why the journal below has only one "open
    // pending" for the two.
    EXPECT_EQ(link.BeginOpen(250), TDeviceLink::TOpenStart::Pending); // no second open
    EXPECT_TRUE(link.Opening());
    link.FinishOpen();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(link.Active());
    // Nobody is waiting in BeginOpen any more, so the failure is kept as a text instead of thrown.
    EXPECT_EQ(link.OpenError(), link.OpenFailure);

    link.FailOpens = false;
    ASSERT_EQ(link.BeginOpen(250), TDeviceLink::TOpenStart::Pending);
    link.SetActive(false); // gives the open up: no OnOpenDone
    // The open was given up, so finishing it now must change nothing: done stays at 1.
    link.FinishOpen();
    EXPECT_EQ(done, 1);
    ASSERT_EQ(link.BeginOpen(250), TDeviceLink::TOpenStart::Pending);
    link.FinishOpen();
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.Journal,
              (std::vector<std::string>{"open failed", "open pending", "open failed", "open pending",
                                        "open cancelled", "open pending", "open"}));
}

TEST_F(DeviceLinkTest, AReceiverThatGoesIsForgottenAndAHoldMayOutliveItsLink)
{
    auto other = std::make_unique<TRecordingReceiver>();
    // Setting a new receiver must also clear the old one's pointer back to the link.
    link.SetDataProcessor(other.get());
    EXPECT_EQ(receiver.Medium(), nullptr);
    EXPECT_EQ(other->Medium(), &link);
    // The receiver goes first here, and the link must not keep a pointer to it.
    other.reset();
    EXPECT_EQ(link.DataProcessor(), nullptr);
    link.SetActive(true);
    link.Feed("nobody listens"); // no receiver: nothing to crash on

    // An optional lets the hold end by hand, after the inner block has destroyed its link.
    std::optional<TDeviceLink::ReceiveHold> hold;
    {
        TRecordingLink shortLived;
        hold.emplace(shortLived);
    }
    // Ending the hold now must not touch the link, which no longer exists.
    hold.reset();
}

// The exception from "!" must not escape from Feed or stop the link: its text goes to the error
// box, and the next block is delivered as usual.
TEST_F(DeviceLinkTest, AReceiversFailureGoesToTheErrorBoxAndTheDataGoesOn)
{
    std::vector<std::string> boxes;
    link.ErrorBox = [&](const std::string& text, const std::string& caption) {
        boxes.push_back(caption + ": " + text);
    };
    receiver.OnBlock = [](const uint8_t* data, int) {
        if (data[0] == '!') throw Exception("bad packet");
    };
    link.SetActive(true);
    link.Feed("!");
    link.Feed("ok");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Application Error: bad packet"}));
    // The receiver had recorded "!" before its callback threw, so both blocks appear.
    EXPECT_EQ(receiver.Received, "!ok");
}

// A link without modem lines (a network device) sends a request's bytes in
// order as one write and leaves out the line pulses and pauses; a closed
// link sends nothing.
TEST_F(DeviceLinkTest, ARequestGoesOutAsItsBytesWithoutTheLineItems)
{
    using K = TLineStep::TKind;
    const TLineSteps steps = {{K::Write, "SI", 0}, {K::Dtr, "", 100}, {K::Wait, "", 50},
                              {K::Write, "\r\n", 0}, {K::Break, "", 20}};
    // The link is still closed, so the request is refused as a whole and no part of it is written.
    EXPECT_FALSE(link.SendSteps(steps));
    EXPECT_EQ(link.Written, "");

    link.SetActive(true);
    EXPECT_TRUE(link.SendSteps(steps));
    // "SI" and the line break are joined across the DTR pulse and the pause that stand between
    // them.
    EXPECT_EQ(link.Written, "SI\r\n");
    EXPECT_TRUE(link.SendSteps({{K::Rts, "", 10}})); // nothing to write: nothing fails
    EXPECT_EQ(link.Written, "SI\r\n");
}

} // namespace
