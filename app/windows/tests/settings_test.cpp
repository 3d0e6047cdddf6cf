// Settings in the registry and the end-of-packet field, in the test's own
// process.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "app/settings/tests/end_marker_cases.h"
#include "components/serial/tests/com_config_sizes.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_config_record.h"
#include "app/windows/tests/main_window_fixture.h"

namespace {

// Starts each expected entry in boxes, so the tests compare the whole entry, not just the message
// after the bar.
const std::string kBox = "Rivodu do zidodare converter|";

TEST_F(MainWindowTest, FirstStartCreatesTheKeyAndLeavesTheMarkerEmpty)
{
    TF_Main& f = Create();
    TRegistry reg(HKEY_CURRENT_USER);
    // Opened with false, so the test can't create the key itself: success proves that the window's
    // start did.
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_TRUE(reg.GetValueNames().empty());
    EXPECT_EQ(f.edEOP_in->Text(), "");
    EXPECT_EQ(f.cbxEOP_out->Text(), "");
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, "");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, SaveCurrentSettingsWritesTheThreeValuesAndARestartRestoresThem)
{
    {
        // The reference dies with Destroy(), hence the inner scope. The second Create() below then
        // has only the registry to restore from.
        TF_Main& f = Create();
        f.edEOP_in->SetText("0D0A");
        f.cbxEOP_out->SetText("{enter}");
        // Must differ from the 9600 a window has without a stored record, or the check after the
        // restart would pass with nothing restored.
        f.comIn->SetBaudRate(19200);
        f.acSaveConfig->Execute();
        Destroy();
    }
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(reg.GetDataType("ComConfig"), static_cast<DWORD>(REG_BINARY));
    // The record's layout is pinned by the serial component's tests; here,
    // that it holds the window's port and settings.
    const std::vector<uint8_t> bytes = reg.ReadBinaryData("ComConfig");
    const std::optional<TComConfigRecord> record = DecodeComConfig(bytes.data(), bytes.size());
    // Has to stop the test here: the lines below dereference the optional.
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->PortNumber, 1);
    DCB dcb{};
    std::memcpy(&dcb, record->Dcb.data(), record->Dcb.size());
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, 19200u);
    COMMTIMEOUTS timeouts{};
    std::memcpy(&timeouts, record->Timeouts.data(), record->Timeouts.size());
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 100u);
    EXPECT_EQ(reg.GetDataType("EOP_In"), static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(reg.ReadString("EOP_In"), "0D0A");
    EXPECT_EQ(reg.ReadString("EOP_Out"), "{enter}");
    reg.CloseKey();

    TF_Main& again = Create();
    EXPECT_EQ(again.edEOP_in->Text(), "0D0A");
    EXPECT_EQ(again.cbxEOP_out->Text(), "{enter}");
    EXPECT_EQ(again.dpPacket->DataPackets().Items(0)->PacketEnd, "\r\n");
    EXPECT_EQ(again.comIn->BaudRate(), 19200u);
}

// Every stored marker's conversion is in the shared table; here, that the
// window shows the stored text as it is and detects with its bytes.
TEST_F(MainWindowTest, StoredMarkerIsShownAsStoredAndConverted)
{
    // Looked up by its text, so the shared table may be reordered; the assertion keeps a missing
    // entry from being dereferenced.
    const auto lowerCase = std::find_if(MarkerCases().begin(), MarkerCases().end(),
                                        [](const TMarkerCase& c) { return c.Hex == "0d"; });
    ASSERT_NE(lowerCase, MarkerCases().end());
    StoreString("EOP_In", lowerCase->Hex);
    TF_Main& f = Create();
    // Stored text keeps its lower case, unlike typed letters, which the field turns into capitals.
    EXPECT_EQ(f.edEOP_in->Text(), "0d");
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, lowerCase->Bytes);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, BadStoredMarkerIsReportedOnceAndStartUpGoesOn)
{
    // The two characters form one pair, converted as '$0.'; the dot is no hex digit, so the
    // conversion fails and the message quotes the pair with its '$'.
    StoreString("EOP_In", "0.");
    StoreString("EOP_Out", "{tab}");
    TF_Main& f = Create();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], kBox + "'$0.' is not a valid integer value.");
    EXPECT_EQ(f.edEOP_in->Text(), "0.");
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, ""); // not the design "eoln"
    EXPECT_EQ(f.cbxEOP_out->Text(), "{tab}");
    EXPECT_TRUE(f.comIn->Active()); // connected, window hidden
    EXPECT_FALSE(f.Visible());
}

TEST_F(MainWindowTest, StoredValueOfAnotherTypeIsReportedAndStartUpGoesOn)
{
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        // Stores a REG_DWORD where the window reads a string. The enclosing block destroys the
        // registry object before the window starts.
        reg.WriteInteger("EOP_In", 13);
    }
    TF_Main& f = Create();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], kBox + "Invalid data type for 'EOP_In'"); // ' sorts below '.'
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, "");
    EXPECT_TRUE(f.comIn->Active());
}

// The sizes that are no record are in the shared list; here, one of them
// leaves the window on its defaults, without a box.
TEST_F(MainWindowTest, ComConfigOfAnotherSizeIsIgnored)
{
    const size_t size = kComConfigOtherSizes[3];
    // Pins the entry picked by index: if the shared list changes order, this fails instead of
    // quietly testing another size.
    ASSERT_EQ(size, 48u);
    {
        // Filled with nines so that a wrongly accepted record would show: a baud rate read from
        // them would be 0x09090909, not 9600.
        std::vector<uint8_t> junk(size, 9);
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteBinaryData("ComConfig", junk.data(), static_cast<int>(size));
    }
    TF_Main& f = Create();
    EXPECT_EQ(f.comIn->PortNumber(), 1);
    EXPECT_EQ(f.comIn->BaudRate(), 9600u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, KeyFilterOfTheMarkerField)
{
    TF_Main& f = Create();
    const HWND edit = f.edEOP_in->Handle();
    // Of these characters only d, 0 and a get through, the letters as capitals, which gives "D0A";
    // the control character at the end adds nothing. The cast keeps a char from being
    // sign-extended into WPARAM.
    for (char c : std::string("d0G -%'.a\x16")) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
    EXPECT_EQ(f.edEOP_in->Text(), "D0A");
    // An odd number of digits is read with a zero in front: "D0A" counts as 0D 0A, so a half-typed
    // marker raises no error box.
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, std::string("\r\x0A", 2)) << "0D0A";
    // Backspace also arrives as WM_CHAR, so the filter has to let it through although it is no hex
    // digit.
    SendMessageA(edit, WM_CHAR, '\b', 0);
    EXPECT_EQ(f.edEOP_in->Text(), "D0");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, PastedNonHexPairReachesTheErrorBoxAndKeepsTheOldMarker)
{
    TF_Main& f = Create();
    // A valid marker first, so that keeping the old one can be told from the empty marker that a
    // bad stored value leaves at start.
    f.edEOP_in->SetText("0D");
    ASSERT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, "\r");
    // Sets the text without any WM_CHAR, so the key filter never sees the dot and the conversion
    // has to reject it.
    SetWindowTextA(f.edEOP_in->Handle(), "0."); // as a paste does
    Pump(50);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], kBox + "'$0.' is not a valid integer value.");
    EXPECT_EQ(f.edEOP_in->Text(), "0.");
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, "\r");
}

} // namespace
