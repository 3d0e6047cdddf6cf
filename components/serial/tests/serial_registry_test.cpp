// The registry class and the stored serial port settings ("ComConfig").

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "components/serial/tests/com_config_sizes.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_port_win.h"
#include "tools/testsupport/journal.h"
#include "tools/testsupport/recording_log.h"
#include "tools/testsupport/recording_receiver.h"

namespace {

// Checks the registry class and the way a serial port saves and loads its settings, against the
// real registry of the current user. Each test starts with an empty key; Put and Get reach it
// through the Windows API directly, so what the class writes is judged from the raw bytes and what
// it reads can be planted in forms it would not write itself. MessageOf turns a raised Exception
// into text for comparing. The port tests save from one port and load into another, or patch the
// stored record in between, because a single port would still hold its own settings and prove
// nothing.
const char kTestKey[] = "Software\\SerWedgeTests\\Serial";

// A fresh test key under HKEY_CURRENT_USER, removed afterwards.
class RegistryTest : public ::testing::Test {
protected:
    // Deletes the key before creating it, so values left by a run that was cut short cannot leak
    // into this test. A fatal failure here makes the framework skip the test body.
    void SetUp() override
    {
        TRegistry reg;
        reg.DeleteKey(kTestKey);
        ASSERT_TRUE(reg.OpenKey(kTestKey, true));
    }
    void TearDown() override
    {
        TRegistry reg;
        reg.DeleteKey(kTestKey);
    }
    // Raw value writes, independent of the class under test.
    static void Put(const char* name, DWORD type, const void* data, DWORD size)
    {
        // RegCreateKeyExA opens the key when it exists and creates it otherwise, so this also
        // works after a test has deleted the key. The size is stored as given and nothing is
        // appended: text must count its own final zero, as sizeof does for a literal array.
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static std::vector<uint8_t> Get(const char* name, DWORD& type)
    {
        // Values up to 256 bytes fit. A failed read comes back as an empty vector, the same as a
        // value of no bytes, so callers that need a value check the size or contents.
        std::vector<uint8_t> data(256);
        DWORD size = static_cast<DWORD>(data.size());
        type = REG_NONE;
        if (RegGetValueA(HKEY_CURRENT_USER, kTestKey, name, RRF_RT_ANY, &type, data.data(), &size) !=
            ERROR_SUCCESS)
            return {};
        data.resize(size);
        return data;
    }
    // Runs the action and returns the Message of the Exception it raises. An exception of an
    // unrelated type is not caught here and fails the test in the framework. The text for no
    // exception matches none of the expected messages, so a missing error shows up as a readable
    // mismatch.
    static std::string MessageOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const Exception& e) {
            return e.Message;
        }
        return "(no exception)";
    }
};

// --- TRegistry -------------------------------------------------------------------

TEST_F(RegistryTest, StringsRoundTripAndReadAsStored)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kTestKey, false));
    reg.WriteString("EOP_In", "0D0A");
    reg.WriteString("Empty", "");
    EXPECT_EQ(reg.ReadString("EOP_In"), "0D0A");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    EXPECT_TRUE(reg.ValueExists("Empty"));
    DWORD type = 0;
    const auto raw = Get("EOP_In", type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The length 5 is given because the constructor without it would stop at the zero: four
    // characters plus the terminator must be in the stored bytes.
    EXPECT_EQ(std::string(raw.begin(), raw.end()), std::string("0D0A\0", 5));

    // REG_EXPAND_SZ is read without expanding it.
    const char expand[] = "%TEMP%\\x";
    Put("Expand", REG_EXPAND_SZ, expand, sizeof expand);
    EXPECT_EQ(reg.ReadString("Expand"), "%TEMP%\\x");
    // A missing value reads as the empty text.
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
}

TEST_F(RegistryTest, StringOfAnotherTypeIsAnErrorUnlessEmpty)
{
    const DWORD number = 5;
    Put("Number", REG_DWORD, &number, sizeof number);
    // With no bytes there is nothing to misread, so the wrong type is tolerated and the result is
    // the empty text; the four bytes of Number raise instead.
    Put("EmptyBinary", REG_BINARY, nullptr, 0);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kTestKey, false));
    EXPECT_EQ(MessageOf([&] { reg.ReadString("Number"); }), "Invalid data type for 'Number'");
    EXPECT_EQ(reg.ReadString("EmptyBinary"), "");
}

TEST_F(RegistryTest, StringListsRoundTripAndReadAsStored)
{
    using Lines = std::vector<std::string>;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kTestKey, false));
    reg.WriteStringList("Translate", {"1D={F8}", "", "1E= [RS] "});
    DWORD type = 0;
    // The expected 19 bytes are 7 characters and a zero, 9 characters and a zero, and one more
    // zero that ends the list: 8 + 10 + 1. The blanks inside and after the second line must
    // survive.
    const auto raw = Get("Translate", type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    // Empty lines cannot be stored in a multi-string: they are left out.
    EXPECT_EQ(std::string(raw.begin(), raw.end()), std::string("1D={F8}\0"
                                                               "1E= [RS] \0\0",
                                                               19));
    EXPECT_EQ(reg.ReadStringList("Translate"), (Lines{"1D={F8}", "1E= [RS] "}));

    // An empty list still stores a value. Reading it gives the same result as a missing one, so
    // only ValueExists tells the two apart.
    reg.WriteStringList("None", {});
    EXPECT_TRUE(reg.ValueExists("None"));
    EXPECT_EQ(reg.ReadStringList("None"), Lines{});
    EXPECT_EQ(reg.ReadStringList("Missing"), Lines{});

    // Written by hand: without the final zero bytes, or as a single text.
    Put("Short", REG_MULTI_SZ, "a\0b", 3);
    EXPECT_EQ(reg.ReadStringList("Short"), (Lines{"a", "b"}));
    // The first empty string ends the list, so the b behind the doubled zero is not read.
    Put("Stops", REG_MULTI_SZ, "a\0\0b\0\0", 6);
    EXPECT_EQ(reg.ReadStringList("Stops"), Lines{"a"});
    // A plain text value is accepted as a list of one line, and an empty text as a list of none.
    reg.WriteString("One", "1D={F8}");
    EXPECT_EQ(reg.ReadStringList("One"), Lines{"1D={F8}"});
    reg.WriteString("EmptyText", "");
    EXPECT_EQ(reg.ReadStringList("EmptyText"), Lines{});

    const DWORD number = 5;
    Put("Number", REG_DWORD, &number, sizeof number);
    EXPECT_EQ(MessageOf([&] { reg.ReadStringList("Number"); }), "Invalid data type for 'Number'");
}

TEST_F(RegistryTest, IntegersAndBinaryData)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kTestKey, false));
    // The default 42 is returned only while the value is missing. Once -7 is stored it wins over
    // the default, and the sign survives the round trip.
    EXPECT_EQ(reg.ReadInteger("Count", 42), 42);
    reg.WriteInteger("Count", -7);
    EXPECT_EQ(reg.ReadInteger("Count", 42), -7);
    reg.WriteString("Text", "1");
    EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Text", 0); }), "Invalid data type for 'Text'");

    const uint8_t bytes[] = {0, 1, 2, 0xFF};
    reg.WriteBinaryData("Blob", bytes, sizeof bytes);
    EXPECT_EQ(reg.GetDataSize("Blob"), 4);
    EXPECT_EQ(reg.GetDataType("Blob"), static_cast<DWORD>(REG_BINARY));
    // The buffer is larger than the value on purpose: the result must be the 4 bytes stored, not
    // the 8 bytes offered.
    uint8_t back[8] = {};
    EXPECT_EQ(reg.ReadBinaryData("Blob", back, sizeof back), 4);
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
    EXPECT_EQ(reg.ReadBinaryData("Blob"), std::vector<uint8_t>(bytes, bytes + 4));
    // Too small a buffer or another type is an error; a missing value is 0 bytes.
    EXPECT_EQ(MessageOf([&] { reg.ReadBinaryData("Blob", back, 3); }), "Invalid data type for 'Blob'");
    EXPECT_EQ(MessageOf([&] { reg.ReadBinaryData("Text", back, 8); }), "Invalid data type for 'Text'");
    EXPECT_EQ(reg.ReadBinaryData("Missing", back, 8), 0);
}

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAskedAndFailedWritesRaise)
{
    TRegistry reg;
    const std::string sub = std::string(kTestKey) + "\\Sub";
    EXPECT_FALSE(reg.OpenKey(sub, false));
    EXPECT_EQ(reg.CurrentKey(), nullptr);
    EXPECT_TRUE(reg.OpenKey(sub, true));
    EXPECT_NE(reg.CurrentKey(), nullptr);
    reg.CloseKey();
    EXPECT_EQ(reg.CurrentKey(), nullptr);
    // The key was closed just above, so the path is looked up from the root and needs no open key.
    EXPECT_TRUE(reg.KeyExists(sub));

    // Writing without an open key, or to a key opened for reading only.
    EXPECT_EQ(MessageOf([&] { reg.WriteString("X", "y"); }), "Failed to set data for 'X'");
    // The key exists and opens, but without write access, so the failure comes from the write
    // itself and must be raised rather than lost.
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTestKey));
    EXPECT_EQ(MessageOf([&] { reg.WriteString("EOP_Out", "{enter}"); }), "Failed to set data for 'EOP_Out'");
    EXPECT_EQ(MessageOf([&] { reg.WriteBinaryData("B", "x", 1); }), "Failed to set data for 'B'");
}

TEST_F(RegistryTest, DestructorClosesTheKey)
{
    const DWORD before = [] {
        DWORD n = 0;
        GetProcessHandleCount(GetCurrentProcess(), &n);
        return n;
    }();
    // Each round opens two keys: the second open has to release the first, and the destructor the
    // second. One handle lost per round would raise the count by 200, far above any noise. The
    // count may also fall in the meantime, hence the comparison with less or equal.
    for (int i = 0; i < 200; ++i) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kTestKey, true));
        reg.WriteString("V", "x");
        ASSERT_TRUE(reg.OpenKey("Nested", true)); // relative to the open key; closes the first
    }
    DWORD after = 0;
    GetProcessHandleCount(GetCurrentProcess(), &after);
    EXPECT_LE(after, before);
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists(std::string(kTestKey) + "\\Nested"));
}

// --- ComConfig ---------------------------------------------------------------------

TEST_F(RegistryTest, SaveWritesThe49ByteRecord)
{
    // The record is one byte of port number, the 28 bytes of a DCB and the 20 bytes of
    // COMMTIMEOUTS: 1 + 28 + 20 = 49. Loading depends on exactly this size, so a change of layout
    // makes stored settings unreadable.
    TRecordingLog log;
    TSerialPort port;
    port.SetLog(&log);
    port.SetPortNumber(300); // the record holds its low 8 bits
    port.SetBaudRate(19200);
    port.SetByteSize(7);
    port.SetParity(paEven);
    port.SetStopBits(sbTwo);
    port.SetTimeouts(COMMTIMEOUTS{1, 2, 3, 4, 5});
    port.SaveToRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig");

    DWORD type = 0;
    const auto bytes = Get("ComConfig", type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(bytes.size(), 49u);
    // 300 is 256 + 44, so the byte holds 44.
    EXPECT_EQ(bytes[0], 300 & 0xFF);
    DCB dcb;
    // The DCB starts at the odd offset 1, so it is copied out rather than read through a cast
    // pointer, which would be misaligned.
    std::memcpy(&dcb, bytes.data() + 1, 28);
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.BaudRate, 19200u);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    // No handshake was set above: the flow control flags come from the port's defaults and must be
    // stored along with the line settings.
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
    // The timeouts: five little-endian 32-bit numbers from offset 29.
    for (uint32_t i = 0; i < 5; ++i) {
        // For i = 2 this reads offset 37 and expects 3, the third number given to SetTimeouts.
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + 29 + 4 * i, 4);
        EXPECT_EQ(v, i + 1);
    }
    EXPECT_TRUE(log.Has("Comm: Configuration was saved"));
    EXPECT_EQ(log.Levels.back(), dlDetail);
}

// COM256 and above: the record keeps its 49 bytes and its low 8 bits; the
// whole number is stored beside it and read back.
TEST_F(RegistryTest, PortsAbove255AreSavedAndReadBackWhole)
{
    // The order of the cases matters: 255 follows 256 under the same key, so saving it must also
    // remove the number that 256 left beside the record. For 256 the record's byte is 0 and for
    // 70000 it is 112, so neither could be restored from the byte alone.
    const struct {
        int saved;
        int loaded;
        bool apart; // the number stored beside the record
    } cases[] = {{260, 260, true}, {256, 256, true}, {255, 255, false}, {4, 4, false}, {70000, 70000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        TSerialPort saved;
        saved.SetPortNumber(c.saved);
        saved.SaveToRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig");
        DWORD type = 0;
        const auto bytes = Get("ComConfig", type);
        ASSERT_EQ(bytes.size(), 49u);
        EXPECT_EQ(bytes[0], c.saved & 0xFF);
        const auto whole = Get("ComConfigPort", type);
        EXPECT_EQ(!whole.empty(), c.apart);
        if (c.apart) {
            EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        }

        TSerialPort loaded;
        loaded.LoadFromRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig");
        EXPECT_EQ(loaded.PortNumber(), c.loaded);
        EXPECT_EQ(loaded.PortName(), "COM" + std::to_string(c.loaded));
    }
}

// A record written without the value beside it (an older version), or
// rewritten by one after COM260 was saved: the record's byte holds.
TEST_F(RegistryTest, TheRecordsByteHoldsUnlessTheWholeNumberAgreesWithIt)
{
    // COM260 is saved once to get a valid record, and each case then changes only its first byte.
    // 260 is 256 + 4, so the whole number agrees with the byte 4 and is used; against the byte 7
    // it is out of date and the byte wins.
    TSerialPort port;
    port.SetPortNumber(260);
    port.SaveToRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig");
    DWORD type = 0;
    auto bytes = Get("ComConfig", type);
    const struct {
        const char* what;
        uint8_t recordByte;
        DWORD portType;
        uint32_t port; // beside the record; none when portType is REG_NONE
        int loaded;
    } cases[] = {
        {"both agree", 4, REG_DWORD, 260, 260},
        {"an older version saved COM7 since", 7, REG_DWORD, 260, 7},
        {"no whole number (an older record)", 4, REG_NONE, 0, 4},
        {"a whole number of another type", 4, REG_SZ, 0, 4},
        {"a whole number that is no port above 255", 4, REG_DWORD, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes[0] = c.recordByte;
        Put("ComConfig", REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kTestKey, false));
        // Removes what the save or the previous case left. Put only overwrites, so without this
        // the case with REG_NONE would still find a number.
        if (reg.ValueExists("ComConfigPort")) reg.DeleteValue("ComConfigPort");
        if (c.portType == REG_DWORD) Put("ComConfigPort", REG_DWORD, &c.port, sizeof c.port);
        // Three digits and the final zero make 4 bytes, as many as a REG_DWORD has, so the type
        // alone must rule this value out.
        if (c.portType == REG_SZ) Put("ComConfigPort", REG_SZ, "260", 4);
        TSerialPort loaded;
        loaded.LoadFromRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig");
        EXPECT_EQ(loaded.PortNumber(), c.loaded);
    }
}

TEST_F(RegistryTest, DefaultsAreStoredAsTheDesignSettings)
{
    // A port whose settings were left alone must store COM1, 9600 baud, 8 data bits, no parity,
    // one stop bit and hardware handshake. These defaults are also what later tests expect when a
    // stored value is not taken.
    TSerialPort port;
    port.SaveToRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig");
    DWORD type = 0;
    const auto bytes = Get("ComConfig", type);
    ASSERT_EQ(bytes.size(), 49u);
    EXPECT_EQ(bytes[0], 1);
    DCB dcb;
    std::memcpy(&dcb, bytes.data() + 1, 28);
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    COMMTIMEOUTS to;
    // The timeouts follow the port byte and the DCB, 1 + 28 = 29, as five 4-byte numbers.
    std::memcpy(&to, bytes.data() + 29, 20);
    EXPECT_EQ(to.ReadIntervalTimeout, 0u);
    EXPECT_EQ(to.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(to.WriteTotalTimeoutConstant, 100u);
}

TEST_F(RegistryTest, LoadRestoresPortLineSettingsAndTimeouts)
{
    TSerialPort saved;
    saved.SetPortNumber(4);
    saved.SetBaudRate(115200);
    saved.SetByteSize(7);
    saved.SetParity(paOdd);
    saved.SetStopBits(sbTwo);
    // The 49 bytes have no field of their own for the handshake: it is kept in the flow control
    // flags of the DCB and worked out from them after loading.
    saved.SetHandshake(spXonXoff);
    saved.SetTimeouts(COMMTIMEOUTS{10, 20, 30, 40, 50});
    saved.SaveToRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig");

    TJournal journal;
    TRecordingLog log;
    TRecordingReceiver processor(&journal);
    TSerialPort port;
    // The log and the receiver are attached before loading, so that they see what loading itself
    // reports.
    port.SetLog(&log);
    port.SetDataProcessor(&processor);
    port.LoadFromRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig");
    EXPECT_EQ(port.PortNumber(), 4);
    EXPECT_EQ(port.PortName(), "COM4");
    EXPECT_EQ(port.BaudRate(), 115200u);
    EXPECT_EQ(port.ByteSize(), 7);
    EXPECT_EQ(port.Parity(), paOdd);
    EXPECT_EQ(port.StopBits(), sbTwo);
    EXPECT_EQ(port.Handshake(), spXonXoff);
    EXPECT_EQ(port.Timeouts().ReadIntervalTimeout, 10u);
    EXPECT_EQ(port.Timeouts().WriteTotalTimeoutConstant, 50u);
    // Loading changes several settings at once, yet the receiver is told of a port change exactly
    // once.
    EXPECT_EQ(journal, (TJournal{"mekPortChanged"}));
    EXPECT_TRUE(log.Has("Comm: Configuration was loaded"));
    // Compares the whole structure, so DCB fields that are not checked one by one above have to
    // come back as well.
    EXPECT_EQ(std::memcmp(&port.Dcb(), &saved.Dcb(), sizeof(DCB)), 0);
}

TEST_F(RegistryTest, ValuesOfOtherSizesAreIgnoredWithoutAMessage)
{
    for (size_t size : kComConfigOtherSizes) {
        // Filled with 7 so that a record taken by mistake would show: the port would become 7
        // instead of staying 1.
        std::vector<uint8_t> bytes(size, 7);
        Put("ComConfig", REG_BINARY, bytes.data(), static_cast<DWORD>(size));
        TRecordingLog log;
        TSerialPort port;
        port.SetLog(&log);
        // A copy of the bytes is needed because Dcb gives access to the port's own structure,
        // which loading could change in place.
        const std::string before(reinterpret_cast<const char*>(&port.Dcb()), sizeof(DCB));
        EXPECT_NO_THROW(port.LoadFromRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig")) << size;
        EXPECT_EQ(port.PortNumber(), 1) << size;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&port.Dcb()), sizeof(DCB)), before) << size;
        EXPECT_TRUE(log.Lines.empty()) << size;
    }
}

TEST_F(RegistryTest, MissingValueChangesNothingAndCreatesTheKey)
{
    {
        // SetUp has created the key, so it has to go first; the inner block closes this object
        // before the port opens the key.
        TRegistry reg;
        reg.DeleteKey(kTestKey);
    }
    TSerialPort port;
    EXPECT_NO_THROW(port.LoadFromRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig"));
    EXPECT_EQ(port.PortNumber(), 1);
    EXPECT_EQ(port.BaudRate(), 9600u);
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists(kTestKey));
}

TEST_F(RegistryTest, DefinedResultForNonsenseInAStoredRecord)
{
    // Port 0 and out-of-range line settings keep what the component had;
    // the valid fields are taken.
    uint8_t bytes[49] = {};
    // The zeroed record already supplies port 0 and no flow control. 3 data bits and parity 9 lie
    // outside what the port accepts, as does a baud rate of 0, while one and a half stop bits is
    // valid. Each field is judged by itself, so a bad one does not reject the rest.
    DCB dcb{};
    dcb.DCBlength = 28;
    dcb.BaudRate = 0;
    dcb.ByteSize = 3;
    dcb.Parity = 9;
    dcb.StopBits = ONE5STOPBITS;
    std::memcpy(bytes + 1, &dcb, 28);
    Put("ComConfig", REG_BINARY, bytes, sizeof bytes);
    TSerialPort port;
    port.LoadFromRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig");
    EXPECT_EQ(port.PortNumber(), 1);
    EXPECT_EQ(port.BaudRate(), 9600u);
    EXPECT_EQ(port.ByteSize(), 8);
    EXPECT_EQ(port.Parity(), paNone);
    EXPECT_EQ(port.StopBits(), sbOneAndHalf);
    // Cleared flow control flags are a valid setting, so they replace the hardware handshake that
    // the port has by default.
    EXPECT_EQ(port.Handshake(), spNone);
}

TEST_F(RegistryTest, FailuresRaiseTheComponentsMessages)
{
    TRecordingLog log;
    TSerialPort port;
    port.SetLog(&log);
    // A made-up number in place of a root key, so that opening anything below it fails for both
    // saving and loading.
    const HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
    EXPECT_EQ(MessageOf([&] { port.SaveToRegistry(bogus, "X", "ComConfig"); }),
              "Error on save config information from registry");
    ASSERT_EQ(log.Lines.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    // The text between it and the number is left open.
    EXPECT_EQ(log.Lines[0].rfind("Comm: Fatal Error: ", 0), 0u) << log.Lines[0];
    // The number before the message tells the operations apart: 3 for saving, 4 for loading.
    EXPECT_NE(log.Lines[0].find(", 3, Error on save config information from registry"), std::string::npos)
        << log.Lines[0];
    EXPECT_EQ(log.Levels[0], dlSimple);

    EXPECT_EQ(MessageOf([&] { port.LoadFromRegistry(bogus, "X", "ComConfig"); }),
              "Error on load config information from registry");
    // A 49-byte value of the wrong type cannot be read as the record.
    const std::string text(48, 'x');
    // 48 characters and the final zero give the size of a real record, so the check on size lets
    // the value through and its type is what makes reading fail. A wrong size, by contrast, is
    // ignored without an error.
    Put("ComConfig", REG_SZ, text.c_str(), 49);
    EXPECT_EQ(MessageOf([&] { port.LoadFromRegistry(HKEY_CURRENT_USER, kTestKey, "ComConfig"); }),
              "Error on load config information from registry");
    EXPECT_NE(log.Lines.back().find(", 4, Error on load config information from registry"),
              std::string::npos);
    // After both failed loads the port still has its default number.
    EXPECT_EQ(port.PortNumber(), 1);
}

} // namespace
