// "Start with Windows" in the tray menu: its check mark follows the value
// "SerWedge" (a profile's: "SerWedge Scale") under the per-user Run key, and
// choosing it writes or removes exactly that value. The window is given a
// program file that does not exist, so that a value left behind by a broken
// run can start nothing; only the case of a folder with a Cyrillic name runs
// a copy of this test program from such a folder, where the window names its
// own file.

#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "app/autostart/auto_start.h"
#include "components/serial/registry_win.h"
#include "app/windows/tests/main_window_fixture.h"

namespace {

constexpr char kThisCopy[] = "C:\\SerWedge Test\\SerWedge.exe";
constexpr char kOtherValue[] = "SerWedgeTestNeighbour";

using ValueMap = std::map<std::string, std::pair<DWORD, std::vector<uint8_t>>>;

// Every value under the Run key but ours.
ValueMap OtherRunValues()
{
    ValueMap values;
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(kAutoStartRunKey)) return values;
    for (const std::string& name : reg.GetValueNames()) {
        if (name == kAutoStartValueName) continue;
        DWORD type = REG_NONE;
        DWORD size = 0;
        RegQueryValueExA(reg.CurrentKey(), name.c_str(), nullptr, &type, nullptr, &size);
        std::vector<uint8_t> data(size);
        RegQueryValueExA(reg.CurrentKey(), name.c_str(), nullptr, &type, data.data(), &size);
        values[name] = {type, data};
    }
    return values;
}

// Our value as (type, text); type REG_NONE when there is none.
std::pair<DWORD, std::string> OurValue()
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(kAutoStartRunKey)) return {REG_NONE, {}};
    const DWORD type = reg.GetDataType(kAutoStartValueName);
    if (type != REG_SZ) return {type, {}};
    return {type, reg.ReadString(kAutoStartValueName)};
}

void RemoveRunValue(const std::string& name)
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (reg.OpenKey(kAutoStartRunKey, false)) reg.DeleteValue(name);
}

void StoreRunString(const std::string& name, const std::string& value)
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kAutoStartRunKey, true));
    reg.WriteString(name, value);
}

void StoreRunDword(const std::string& name, int32_t value)
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kAutoStartRunKey, true));
    reg.WriteInteger(name, value);
}

// One item of the tray menu as it was shown.
struct ShownItem {
    std::string caption;
    UINT state;
};

class AutoStartMenuTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        programFile = kThisCopy;
        RemoveRunValue(kAutoStartValueName);
        // A neighbour that must survive everything the item does.
        StoreRunString(kOtherValue, "\"C:\\Other\\Tool.exe\" /tray");
        othersBefore = OtherRunValues();
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        RemoveRunValue(kAutoStartValueName);
        RemoveRunValue(kOtherValue);
    }

    // Right click on the tray icon: the menu opens, the test reads the items
    // as shown, and chooses "Start with Windows" when choose is true.
    std::vector<ShownItem> OpenTrayMenu(bool choose)
    {
        std::vector<ShownItem> shown;
        form->popTray->TrackPopup = [&](HMENU menu, int, int, HWND) -> UINT {
            UINT chosen = 0;
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                char caption[128] = "";
                GetMenuStringA(menu, i, caption, sizeof caption, MF_BYPOSITION);
                shown.push_back({caption, GetMenuState(menu, i, MF_BYPOSITION)});
                if (choose && shown.back().caption == "Start with Windows") chosen = GetMenuItemID(menu, i);
            }
            return chosen;
        };
        SendMessageA(form->trayComm->Handle(), TTrayIcon::kCallbackMessage, 0, WM_RBUTTONUP);
        return shown;
    }

    // Whether "Start with Windows" shows its check mark when the menu opens.
    bool ShownChecked()
    {
        const std::vector<ShownItem> shown = OpenTrayMenu(false);
        for (const ShownItem& item : shown)
            if (item.caption == "Start with Windows") return (item.state & MF_CHECKED) != 0;
        ADD_FAILURE() << "no \"Start with Windows\" in the tray menu";
        return false;
    }

    ValueMap othersBefore;
};

TEST_F(AutoStartMenuTest, ItemFollowsTheThreeCommandsAfterASeparator)
{
    Create();
    const std::vector<ShownItem> shown = OpenTrayMenu(false);
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].caption, "Close SerWedge");
    EXPECT_EQ(shown[1].caption, "Connect");
    EXPECT_EQ(shown[2].caption, "Disconnect");
    EXPECT_TRUE(shown[3].state & MF_SEPARATOR);
    EXPECT_EQ(shown[4].caption, "Start with Windows");
    EXPECT_FALSE(shown[4].state & (MF_GRAYED | MF_CHECKED));
    EXPECT_EQ(shown[5].caption, "Options...");
}

TEST_F(AutoStartMenuTest, CheckMarkFollowsTheRunValueEachTimeTheMenuOpens)
{
    Create();
    const struct {
        const char* what;
        std::function<void()> store;
        bool checked;
    } cases[] = {
        {"absent", [] { RemoveRunValue(kAutoStartValueName); }, false},
        {"this program", [] { StoreRunString(kAutoStartValueName, AutoStartCommand(kThisCopy)); }, true},
        {"this program, other case",
         [] { StoreRunString(kAutoStartValueName, "\"c:\\serwedge test\\SERWEDGE.EXE\""); }, true},
        {"another copy", [] { StoreRunString(kAutoStartValueName, "\"D:\\Old\\SerWedge\\SerWedge.exe\""); },
         false},
        {"not text", [] { StoreRunDword(kAutoStartValueName, 1); }, false},
        {"absent again", [] { RemoveRunValue(kAutoStartValueName); }, false},
    };
    for (const auto& c : cases) {
        c.store();
        EXPECT_EQ(ShownChecked(), c.checked) << c.what;
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(OtherRunValues(), othersBefore);
}

TEST_F(AutoStartMenuTest, ChoosingItWritesAndRemovesOnlyItsValue)
{
    Create();
    OpenTrayMenu(true);
    EXPECT_EQ(OurValue(), std::make_pair(DWORD(REG_SZ), std::string("\"C:\\SerWedge Test\\SerWedge.exe\"")));
    EXPECT_EQ(OtherRunValues(), othersBefore);
    EXPECT_TRUE(ShownChecked());

    OpenTrayMenu(true);
    EXPECT_EQ(OurValue().first, DWORD(REG_NONE));
    EXPECT_EQ(OtherRunValues(), othersBefore);
    EXPECT_FALSE(ShownChecked());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(AutoStartMenuTest, ChoosingItWhileAnotherCopyStartsPointsTheValueAtThisOne)
{
    StoreRunString(kAutoStartValueName, "\"D:\\Old\\SerWedge\\SerWedge.exe\"");
    Create();
    ASSERT_FALSE(ShownChecked());
    OpenTrayMenu(true);
    EXPECT_EQ(OurValue(), std::make_pair(DWORD(REG_SZ), AutoStartCommand(kThisCopy)));
    EXPECT_EQ(OtherRunValues(), othersBefore);
    EXPECT_TRUE(ShownChecked());
}

TEST_F(AutoStartMenuTest, ValueOfAnotherTypeIsReplacedByThisProgram)
{
    StoreRunDword(kAutoStartValueName, 1);
    Create();
    OpenTrayMenu(true);
    EXPECT_EQ(OurValue(), std::make_pair(DWORD(REG_SZ), AutoStartCommand(kThisCopy)));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// C:\Tools\Сканер: a folder whose name the ANSI code page of a western
// Windows cannot hold.
const std::wstring kCyrillicFolder = L"C:\\Tools\\\u0421\u043a\u0430\u043d\u0435\u0440";
const std::wstring kCopy = kCyrillicFolder + L"\\main_window_test.exe";
// Set for the copy that runs from that folder.
constexpr char kCopyRole[] = "SERWEDGE_AUTOSTART_COPY";

// Our value as UTF-16 text; empty when there is none or it is not text.
std::wstring OurValueWide()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return {};
    wchar_t text[1024] = L"";
    DWORD type = REG_NONE;
    DWORD size = sizeof text - sizeof(wchar_t);
    const LONG rc = RegQueryValueExW(key, L"SerWedge", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(text) : std::wstring();
}

TEST_F(AutoStartMenuTest, FromAFolderWithACyrillicNameTheValueNamesItAndTheTickFollows)
{
    if (std::getenv(kCopyRole)) {
        // The copy: the window's program file is its own.
        programFile.clear();
        Create();
        EXPECT_FALSE(ShownChecked());
        OpenTrayMenu(true);
        EXPECT_EQ(OurValueWide(), L"\"" + kCopy + L"\"");
        EXPECT_TRUE(ShownChecked());
        OpenTrayMenu(true);
        EXPECT_EQ(OurValue().first, DWORD(REG_NONE));
        EXPECT_FALSE(ShownChecked());
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        return;
    }
    CreateDirectoryW(L"C:\\Tools", nullptr);
    CreateDirectoryW(kCyrillicFolder.c_str(), nullptr);
    wchar_t self[MAX_PATH * 4];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH * 4), 0u);
    ASSERT_TRUE(CopyFileW(self, kCopy.c_str(), FALSE)) << GetLastError();

    std::wstring command =
        L"\"" + kCopy +
        L"\" --gtest_filter=AutoStartMenuTest.FromAFolderWithACyrillicNameTheValueNamesItAndTheTickFollows";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    SetEnvironmentVariableA(kCopyRole, "1");
    const BOOL started =
        CreateProcessW(kCopy.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA(kCopyRole, nullptr);
    ASSERT_TRUE(started) << GetLastError();
    CloseHandle(pi.hThread);
    const DWORD waited = WaitForSingleObject(pi.hProcess, 120000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    DWORD exitCode = 99;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hProcess);
    DeleteFileW(kCopy.c_str());
    RemoveDirectoryW(kCyrillicFolder.c_str());
    EXPECT_EQ(exitCode, 0u) << "the copy in the Cyrillic folder failed (its output is above)";
}

TEST_F(AutoStartMenuTest, FailureToWriteIsShownInTheErrorBoxAndChangesNothing)
{
    // A key that cannot be created: a lasting key may not live under a
    // volatile one.
    const std::string volatileKey = "Software\\SerWedgeTest\\Volatile";
    {
        TRegistry reg(HKEY_CURRENT_USER);
        reg.DeleteKey("Software\\SerWedgeTest");
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, volatileKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    autoStartKey = volatileKey + "\\Run";

    Create();
    OpenTrayMenu(true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Rivodu do zidodare converter|Start with Windows could not be turned on: ", 0),
              0u)
        << boxes[0];
    EXPECT_FALSE(form->acAutoStart->Checked());
    EXPECT_FALSE(ShownChecked());
    TRegistry reg(HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.KeyExists(autoStartKey));
    EXPECT_EQ(OurValue().first, DWORD(REG_NONE)); // the real Run key is untouched
    EXPECT_EQ(OtherRunValues(), othersBefore);
    reg.DeleteKey("Software\\SerWedgeTest");
}

TEST_F(AutoStartMenuTest, ProfileHasItsOwnValueThatNamesIt)
{
    const std::string profileValue = "SerWedge Scale";
    RemoveRunValue(profileValue);
    StoreRunString(kAutoStartValueName, AutoStartCommand(kThisCopy)); // the default instance starts
    profile = TProfile("Scale");
    Create();
    EXPECT_FALSE(ShownChecked()) << "the default instance's value counted for the profile";

    OpenTrayMenu(true);
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kAutoStartRunKey));
    EXPECT_EQ(reg.ReadString(profileValue), "\"C:\\SerWedge Test\\SerWedge.exe\" /profile \"Scale\"");
    EXPECT_EQ(OurValue(), std::make_pair(DWORD(REG_SZ), AutoStartCommand(kThisCopy)));
    EXPECT_TRUE(ShownChecked());

    OpenTrayMenu(true);
    EXPECT_FALSE(reg.ValueExists(profileValue));
    EXPECT_EQ(OurValue(), std::make_pair(DWORD(REG_SZ), AutoStartCommand(kThisCopy)));
    EXPECT_FALSE(ShownChecked());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    RemoveRunValue(profileValue);
}

} // namespace
