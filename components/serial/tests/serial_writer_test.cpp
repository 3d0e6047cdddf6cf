// The port's writer thread on a driver of the test's making: steps handed
// to the port never make the caller wait for the line, are carried out in
// order, and a write that fails closes the port as a lost device.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/serial/serial_port_win.h"
#include "fake_comm_driver_win.h"
#include "tools/testsupport/message_pump_win.h"

namespace {

// Upper bound for waits; never a speed target.
constexpr DWORD kWriterWaitMs = 5000;

using K = TLineStep::TKind;

class SerialWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port.OnClose = [this](TObject*) { closes.push_back(port.CloseReason()); };
        port.SetActive(true);
    }
    void TearDown() override
    {
        port.OnClose = nullptr;
        port.SetActive(false);
    }
    bool LineIs(const std::string& line)
    {
        return PumpUntil([&] { return driver.Line() == line && port.StepsDone(); }, kWriterWaitMs);
    }

    TFakeCommDriver driver; // outlives the port and its threads
    TSerialPort port{nullptr, &driver};
    std::vector<TSerialPort::TCloseReason> closes;
};

TEST_F(SerialWriterTest, StepsGoOutInOrderWithThePulsesAroundTheirTime)
{
    ASSERT_TRUE(port.SendSteps({{K::Dtr, "", 20}, {K::Write, "SI\r\n", 0}}));
    ASSERT_TRUE(
        port.SendSteps({{K::Break, "", 5}, {K::Wait, "", 5}, {K::Rts, "", 5}, {K::Write, "\x1BP", 0}}));
    EXPECT_TRUE(LineIs("{CLRDTR}{SETDTR}SI\r\n{SETBREAK}{CLRBREAK}{CLRRTS}{SETRTS}\x1BP"));
    EXPECT_TRUE(port.Active());
    EXPECT_TRUE(closes.empty());
}

TEST_F(SerialWriterTest, AWriteTheLineHoldsBackNeverMakesTheCallerWait)
{
    driver.HoldWrites(true);
    const DWORD before = GetTickCount();
    ASSERT_TRUE(port.SendSteps({{K::Write, "SI\r\n", 0}}));
    ASSERT_TRUE(port.SendSteps({{K::Write, "S\r\n", 0}}));
    // Both handed over while the first write is still the driver's.
    EXPECT_LT(GetTickCount() - before, 1000u);
    ASSERT_TRUE(PumpUntil([&] { return driver.Line() == "SI\r\n"; }, kWriterWaitMs));
    EXPECT_FALSE(port.StepsDone());
    driver.HoldWrites(false);
    EXPECT_TRUE(LineIs("SI\r\nS\r\n"));
    EXPECT_TRUE(closes.empty());
}

// Any failure of a write is the link's, also an abort that the driver
// gives by itself (a Bluetooth or USB adapter whose link dropped): only our
// own stop ends the writer quietly.
TEST_F(SerialWriterTest, AFailedWriteClosesThePortAsALostDevice)
{
    for (const DWORD error : {DWORD(ERROR_GEN_FAILURE), DWORD(ERROR_OPERATION_ABORTED)}) {
        SCOPED_TRACE(error);
        closes.clear();
        driver.FailWrites(error);
        ASSERT_TRUE(port.SendSteps({{K::Write, "SI\r\n", 0}}));
        ASSERT_TRUE(PumpUntil([&] { return !port.Active(); }, kWriterWaitMs));
        EXPECT_EQ(closes, (std::vector<TSerialPort::TCloseReason>{TSerialPort::crDeviceFailure}));
        EXPECT_FALSE(port.SendSteps({{K::Write, "SI\r\n", 0}}));

        // Opened again, the new writer works.
        driver.FailWrites(0);
        port.SetActive(true);
        const std::string before = driver.Line();
        ASSERT_TRUE(port.SendSteps({{K::Write, "S\r\n", 0}}));
        EXPECT_TRUE(LineIs(before + "S\r\n"));
    }
}

TEST_F(SerialWriterTest, ClosingWithAWriteOnItsWayGivesItUp)
{
    driver.HoldWrites(true);
    ASSERT_TRUE(port.SendSteps({{K::Write, "SI\r\n", 0}, {K::Wait, "", 4000}, {K::Write, "late", 0}}));
    ASSERT_TRUE(PumpUntil([&] { return driver.Line() == "SI\r\n"; }, kWriterWaitMs));
    const DWORD before = GetTickCount();
    port.SetActive(false);
    EXPECT_LT(GetTickCount() - before, 3000u);
    EXPECT_EQ(closes, (std::vector<TSerialPort::TCloseReason>{TSerialPort::crRequested}));
    EXPECT_EQ(driver.Line(), "SI\r\n");
    EXPECT_FALSE(port.SendSteps({{K::Write, "x", 0}}));
}

} // namespace
