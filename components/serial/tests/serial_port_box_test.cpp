// The port box: the list of ports in number order, the selection that
// follows the serial port, and switching ports from the box.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "components/core/exception_handler.h"
#include "components/serial/port_box_win.h"
#include "components/serial/serial_port_names.h"
#include "components/serial/serial_port_win.h"
#include "tools/testsupport/exception_recorder.h"
#include "tools/testsupport/journal.h"
#include "tools/testsupport/message_pump_win.h"
#include "tools/testsupport/recording_log.h"
#include "tools/testsupport/recording_receiver.h"
#include "tools/testsupport/virtual_device.h"

namespace {

using Names = std::vector<std::string>;

// A port name source that counts how often it was asked.
struct FakeSource {
    // May be changed in the middle of a test: the source reads it anew at each call, so the box
    // sees the new system list when it next asks.
    Names names;
    int calls = 0;
    // The returned function keeps a pointer to this object, so the FakeSource must outlive the box
    // that holds it. The tests declare it before the box for that reason.
    TPortNameSource Source()
    {
        return [this] {
            ++calls;
            return names;
        };
    }
};

// Reads the entries from the window itself, to be compared with what the box reports through
// Items(). The COMn names used here are far shorter than the 64 byte buffer.
std::vector<std::string> ComboItems(HWND combo)
{
    std::vector<std::string> items;
    const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[64] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

TEST(PortBox, ListsPortsByNumberAndSelectsTheCurrentOne)
{
    // Sorted as text, COM10 would come before COM3; by number it comes last, at index 2.
    FakeSource source{{"COM10", "COM3", "COM1"}};
    TSerialPort port;
    TPortBox box(nullptr, source.Source());
    EXPECT_EQ(box.ItemIndex(), -1);
    box.SetSerialPort(&port);
    EXPECT_EQ(box.Items(), (Names{"COM1", "COM3", "COM10"}));
    // A new TSerialPort stands on COM1, the first entry.
    EXPECT_EQ(box.ItemIndex(), 0);

    // Ports 2 and 256 are not in the list and give -1. Port 1 between them shows that the
    // selection comes back after a miss.
    const struct {
        int port;
        int index;
    } cases[] = {{10, 2}, {3, 1}, {2, -1}, {1, 0}, {256, -1}};
    for (const auto& c : cases) {
        port.SetPortNumber(c.port);
        EXPECT_EQ(box.ItemIndex(), c.index) << "COM" << c.port;
    }
    EXPECT_EQ(source.calls, 1); // enumerated once, when bound
}

// An empty list is asked for again when the port changes; a list with entries is kept, even if the
// system has gained a port since.
TEST(PortBox, EnumeratesAgainOnlyWhileItFoundNone)
{
    FakeSource source{{}};
    TSerialPort port;
    TPortBox box(nullptr, source.Source());
    box.SetSerialPort(&port);
    EXPECT_TRUE(box.Items().empty());
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(source.calls, 1);

    source.names = {"COM2", "COM1"};
    // The change of port makes the box ask a second time, as its list is still empty. The names
    // come in as COM2, COM1 and are sorted, so COM2 is at index 1.
    port.SetPortNumber(2);
    EXPECT_EQ(source.calls, 2);
    EXPECT_EQ(box.Items(), (Names{"COM1", "COM2"}));
    EXPECT_EQ(box.ItemIndex(), 1);

    // Found some: a port added later is not offered.
    source.names = {"COM1", "COM2", "COM7"};
    // COM7 is in the source by now, but the list already has two entries: the count stays at 2 and
    // nothing is selected.
    port.SetPortNumber(7);
    EXPECT_EQ(source.calls, 2);
    EXPECT_EQ(box.Items(), (Names{"COM1", "COM2"}));
    EXPECT_EQ(box.ItemIndex(), -1);
}

// The box is declared outside the inner block so that it outlives the port. It must drop its
// pointer when the port is destroyed, and its selection with it.
TEST(PortBox, FollowsALoadedPortAndForgetsADestroyedPort)
{
    FakeSource source{{"COM1", "COM4"}};
    TPortBox box(nullptr, source.Source());
    {
        TSerialPort port;
        box.SetSerialPort(&port);
        // Only the port number differs from the port's present settings, so the selection moves
        // from index 0 to 1 for that reason alone.
        TComConfigRecord record = port.ConfigRecord();
        record.PortNumber = 4;
        port.ApplyConfigRecord(record); // as LoadFromRegistry does
        EXPECT_EQ(box.ItemIndex(), 1);
    }
    EXPECT_EQ(box.SerialPort(), nullptr);
    EXPECT_EQ(box.ItemIndex(), -1);
}

TEST(PortBox, SystemListReadsTheDeviceMap)
{
    // Whatever the system has registered, the names come back as they are
    // stored; the box shows the COMn ones sorted.
    const Names names = SystemSerialPortNames();
    // Printed because the outcome depends on the machine the test runs on.
    std::printf("SERIALCOMM lists %s\n", ::testing::PrintToString(names).c_str());
    for (const std::string& n : names) EXPECT_FALSE(n.empty());
    TSerialPort port;
    // Built without a source, so the box takes its names from the system.
    TPortBox box;
    box.SetSerialPort(&port);
    EXPECT_EQ(box.Items(), SortComPortNames(names));
}

// Log, receiver, error recorder and OnClose write into one journal, so a test can check their
// order against each other. The order of the members matters: what the port and the box point to
// is declared before them and so is destroyed after them.
class PortBoxSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!com1.Available() || !com2.Available())
            GTEST_SKIP() << "no virtual devices on COM1 and COM2: " << com1.Error() << " " << com2.Error();
        port.SetLog(&log);
        port.SetDataProcessor(&processor);
        port.OnClose = [this](TObject*) { journal.push_back("OnClose"); };
        box.SetSerialPort(&port);
    }
    // A test may end with the port still open, so the handler is taken away before the members are
    // destroyed.
    void TearDown() override { port.OnClose = nullptr; }

    VirtualSerialDevice com1{"COM1"};
    VirtualSerialDevice com2{"COM2"};
    FakeSource source{{"COM2", "COM1", "COM9"}};
    TJournal journal;
    TRecordingLog log{&journal};
    TRecordingReceiver processor{&journal};
    // Records an exception that reaches the application's handler as a journal line, in its place
    // among the port's events.
    TExceptionRecorder exceptions{
        [this](const std::exception& e) { journal.push_back(std::string("HandleException: ") + e.what()); }};
    TSerialPort port;
    TPortBox box{nullptr, source.Source()};
};

TEST_F(PortBoxSwitchTest, ChoosingAnotherPortWhileOpenReopensOnIt)
{
    port.SetActive(true);
    // Drops the lines of the first opening, so that the journal holds the switch alone.
    journal.clear();
    // The index counts in the sorted list COM1, COM2, COM9. In the source's own order, index 1
    // would be COM1.
    box.Choose(1); // COM2
    // The old port is closed completely, notices included, before the number changes, and the new
    // one is opened after that.
    const TJournal expected = {
        "log 0: Comm: The port is closed succesfully",      "OnClose",   "mekClosed", "mekPortChanged",
        "log 0: Comm: The port COM2 is opened succesfully", "mekOpened",
    };
    EXPECT_EQ(journal, expected);
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(port.PortName(), "COM2");
    EXPECT_EQ(box.ItemIndex(), 1);

    // Data now comes from the second device.
    ASSERT_TRUE(com2.Send("from two"));
    // Received data is handed over on the main thread, so messages must be pumped while waiting.
    ASSERT_TRUE(PumpUntil([&] { return processor.Received == "from two"; }, 30000));
}

TEST_F(PortBoxSwitchTest, ChoosingWhileClosedOnlySetsThePort)
{
    box.Choose(1);
    // No opening came before, so this is the whole journal since SetUp: neither a close nor an
    // open took place.
    EXPECT_EQ(journal, (TJournal{"mekPortChanged"}));
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.PortNumber(), 2);
}

TEST_F(PortBoxSwitchTest, UserChoiceInTheWindowAndAFailedReopen)
{
    HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    // 101 is the control id that the WM_COMMAND messages below carry. The parent is a plain STATIC
    // window that knows nothing of ports, so the box itself has to act on notices sent to its
    // parent.
    box.SetParentWindow(parent, 8, 8, 120, 200, 101);
    ASSERT_NE(box.Handle(), nullptr);
    EXPECT_EQ(GetParent(box.Handle()), parent);
    EXPECT_EQ(ComboItems(box.Handle()), (Names{"COM1", "COM2", "COM9"}));
    EXPECT_EQ(SendMessageA(box.Handle(), CB_GETCURSEL, 0, 0), 0);
    EXPECT_NE(GetWindowLongA(box.Handle(), GWL_STYLE) & CBS_DROPDOWNLIST, 0);

    port.SetActive(true);
    journal.clear();
    // The user picks COM9, which does not exist: the old port is closed,
    // the open error goes to the application's error box.
    SendMessageA(box.Handle(), CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL sends no notice of its own, so the test sends the one a user's pick would
    // cause. SendMessageA returns once it is handled, and the journal can be read at once.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box.Handle()));
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.PortName(), "COM9");
    // Ends the test if the count is wrong, since the entries are read by index below.
    ASSERT_EQ(journal.size(), 6u) << ::testing::PrintToString(journal);
    EXPECT_EQ(journal[0], "log 0: Comm: The port is closed succesfully");
    EXPECT_EQ(journal[1], "OnClose");
    EXPECT_EQ(journal[2], "mekClosed");
    EXPECT_EQ(journal[3], "mekPortChanged");
    // Only the beginning is compared: after the CR comes the system's own text, which depends on
    // its language.
    EXPECT_EQ(journal[4].rfind("log 0: Comm: Fatal Error: 2, 1, Device \"COM9\" Open Error !!!\r", 0), 0u)
        << journal[4];
    EXPECT_EQ(journal[5].rfind("HandleException: Device \"COM9\" Open Error !!!\r", 0), 0u) << journal[5];
    // The failed open does not undo the choice: port and selection both stay on COM9, at index 2.
    EXPECT_EQ(SendMessageA(box.Handle(), CB_GETCURSEL, 0, 0), 2);

    // Picking COM1 again while closed only sets the port.
    journal.clear();
    SendMessageA(box.Handle(), CB_SETCURSEL, 0, 0);
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box.Handle()));
    EXPECT_EQ(journal, (TJournal{"mekPortChanged"}));
    EXPECT_EQ(port.PortNumber(), 1);

    // Destroying a window destroys its children, so the combo box goes too. The box object lives
    // on without a window.
    DestroyWindow(parent);
    EXPECT_EQ(box.Handle(), nullptr); // went with its parent
    port.SetPortNumber(2);            // the box still follows the port
    EXPECT_EQ(box.ItemIndex(), 1);
}

// Ports come and go after start: the box follows when told (device
// notices), when its list drops down, and when its port opens.
TEST(PortBox, FollowsThePortsThatComeAndGo)
{
    FakeSource source{{"COM2"}};
    TSerialPort port; // COM1, as loaded from the settings: its device is not plugged in
    TPortBox box(nullptr, source.Source());
    box.SetSerialPort(&port);
    HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    box.SetParentWindow(parent, 8, 8, 120, 200, 101);
    EXPECT_EQ(box.ItemIndex(), -1);
    // Sends the notice that the list is dropping down without opening it.
    const auto dropDown = [&] {
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(101, CBN_DROPDOWN),
                     reinterpret_cast<LPARAM>(box.Handle()));
    };

    // The steps run in order, each starting from the list the one before it left. The port stays
    // on COM1 throughout, so the index is 0 while COM1 is listed and -1 otherwise.
    const struct {
        const char* what;
        Names system;
        std::function<void()> tell;
        Names items;
        int index;
    } cases[] = {
        {"the saved port arrives", {"COM2", "COM1"}, [&] { box.Refresh(); }, {"COM1", "COM2"}, 0},
        {"another port arrives, seen as the list drops down",
         {"COM1", "COM2", "COM12"},
         dropDown,
         {"COM1", "COM2", "COM12"},
         0},
        {"a port leaves", {"COM1", "COM12"}, [&] { box.Refresh(); }, {"COM1", "COM12"}, 0},
        {"the saved port leaves", {"COM12"}, dropDown, {"COM12"}, -1},
        {"all leave", {}, [&] { box.Refresh(); }, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        source.names = c.system;
        c.tell();
        // The box's own list and the window's entries are checked separately, as both must follow.
        EXPECT_EQ(box.Items(), c.items);
        EXPECT_EQ(box.ItemIndex(), c.index);
        EXPECT_EQ(ComboItems(box.Handle()), c.items);
        EXPECT_EQ(SendMessageA(box.Handle(), CB_GETCURSEL, 0, 0), c.index);
    }
    DestroyWindow(parent);
}

} // namespace
