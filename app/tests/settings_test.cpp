// Settings in the registry and the end-of-packet field, in the test's own
// process.

#include <windows.h>

#include <algorithm>

#include "app/tests/end_marker_cases.h"
#include "components/serial/registry_win.h"
#include "main_window_fixture.h"

namespace {

// What each expected box record starts with; the message follows the bar.
const std::string kBox = "Rivodu do zidodare converter|";

TEST_F(MainWindowTest, FirstStartCreatesTheKeyAndLeavesTheMarkerEmpty)
{
    TF_Main& f = Create();
    TRegistry reg(HKEY_CURRENT_USER);
    // With false the key is opened but not created, so this succeeds only when the window's start
    // has made it.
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
        TF_Main& f = Create();
        f.edEOP_in->SetText("0D0A");
        f.cbxEOP_out->SetText("{enter}");
        f.comIn->SetBaudRate(19200);
        f.acSaveConfig->Execute();
        // The first window is gone before the second is created, so what the second one shows can
        // only come from the registry.
        Destroy();
    }
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(reg.GetDataType("ComConfig"), static_cast<DWORD>(REG_BINARY));
    const std::vector<uint8_t> record = reg.ReadBinaryData("ComConfig");
    // The record is packed: 1 byte of port number, the 28-byte DCB from offset 1, then the 20-byte
    // COMMTIMEOUTS from offset 29, 49 in all. BaudRate lies 4 bytes into the DCB, hence offset 5,
    // low byte first: 19200 is stored as 0, 75, 0, 0. A change to this layout makes records that
    // users have already saved unreadable.
    ASSERT_EQ(record.size(), 49u);
    EXPECT_EQ(record[0], 1);                                                          // COM1
    EXPECT_EQ(record[1] | record[2] << 8 | record[3] << 16 | record[4] << 24, 28);    // DCBlength
    EXPECT_EQ(record[5] | record[6] << 8 | record[7] << 16 | record[8] << 24, 19200); // BaudRate
    EXPECT_EQ(record[29 + 16] | record[29 + 17] << 8, 100); // WriteTotalTimeoutConstant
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
    const auto lowerCase = std::find_if(MarkerCases().begin(), MarkerCases().end(),
                                        [](const TMarkerCase& c) { return c.Hex == "0d"; });
    // Stops the test before the iterator is used if the shared table no longer has the "0d" row.
    ASSERT_NE(lowerCase, MarkerCases().end());
    StoreString("EOP_In", lowerCase->Hex);
    TF_Main& f = Create();
    EXPECT_EQ(f.edEOP_in->Text(), "0d");
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, lowerCase->Bytes);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, BadStoredMarkerIsReportedOnceAndStartUpGoesOn)
{
    StoreString("EOP_In", "0.");
    StoreString("EOP_Out", "{tab}");
    TF_Main& f = Create();
    ASSERT_EQ(boxes.size(), 1u);
    // The pair is converted with a $ in front, as a hexadecimal number, so the message quotes
    // '$0.' and not the stored text.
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
        // An integer where the window reads a string: the read itself fails, before any conversion
        // of the marker.
        reg.WriteInteger("EOP_In", 13);
    }
    TF_Main& f = Create();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], kBox + "Invalid data type for 'EOP_In'"); // ' sorts below '.'
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, "");
    EXPECT_TRUE(f.comIn->Active());
}

TEST_F(MainWindowTest, ComConfigOfAnotherSizeIsIgnored)
{
    // One byte less and one byte more than the 49 of a good record. The filler is 9, so a record
    // wrongly taken would show as port 9 instead of the default 1.
    for (int size : {48, 50}) {
        {
            std::vector<uint8_t> junk(size, 9);
            TRegistry reg(HKEY_CURRENT_USER);
            ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
            reg.WriteBinaryData("ComConfig", junk.data(), size);
        }
        TF_Main& f = Create();
        EXPECT_EQ(f.comIn->PortNumber(), 1) << size;
        EXPECT_EQ(f.comIn->BaudRate(), 9600u) << size;
        EXPECT_TRUE(boxes.empty()) << size;
        // The next pass needs a new window, since the stored record is read at the start.
        Destroy();
    }
}

TEST_F(MainWindowTest, KeyFilterOfTheMarkerField)
{
    TF_Main& f = Create();
    const HWND edit = f.edEOP_in->Handle();
    // Of these characters only d, 0 and a get through, and the letters become capitals; G, the
    // space, the punctuation and Ctrl+V (0x16) are dropped.
    for (char c : std::string("d0G -%'.a\x16")) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
    EXPECT_EQ(f.edEOP_in->Text(), "D0A");
    // Three digits are an odd count, so the marker is read as if a zero stood in front: D0A gives
    // the bytes 0D and 0A.
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, std::string("\r\x0A", 2)) << "0D0A";
    // Backspace is a control character like Ctrl+V, but the filter must let it through or the
    // field could not be corrected.
    SendMessageA(edit, WM_CHAR, '\b', 0);
    EXPECT_EQ(f.edEOP_in->Text(), "D0");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, PastedNonHexPairReachesTheErrorBoxAndKeepsTheOldMarker)
{
    TF_Main& f = Create();
    f.edEOP_in->SetText("0D");
    // A good marker has to be in force first, otherwise the last check could not tell a kept
    // marker from one never set.
    ASSERT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, "\r");
    // Setting the whole text sends no WM_CHAR, so the key filter never sees the '.' and the
    // conversion has to refuse it.
    SetWindowTextA(f.edEOP_in->Handle(), "0."); // as a paste does
    Pump(50);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], kBox + "'$0.' is not a valid integer value.");
    EXPECT_EQ(f.edEOP_in->Text(), "0.");
    // Field and marker now differ on purpose: the bad text stays for the user to correct while
    // packets still end at CR. At a start there is no earlier marker to keep, and it stays empty.
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, "\r");
}

} // namespace
