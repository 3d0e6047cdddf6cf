// The Windows Installer package as a site uses it, under Wine: a silent
// installation for every user with the start at logon, the installed
// program typing a code with the end key that the administrator's policy
// sets over the user's own, an upgrade in place by a package of the next
// version, a repair by the same package, an older package refused, and an
// uninstallation that removes all it installed and leaves the user's
// settings and the values other programs wrote, but not the user's own
// "Start with Windows" values of the program. One installation from start
// to end: each step builds on the one before. Then the package of the
// other machine at the same version replaces an installation.

#include <windows.h>

#include <msi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/windows/UF_Main_win.h"
#include "components/serial/registry_win.h"
#include "program_process.h"
#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/host_path.h"
#include "tools/testsupport/shipped_program_win.h"
#include "tools/testsupport/virtual_device.h"

namespace {

// installer/SerWedge.wxs
constexpr char kUpgradeCode[] = "{5B1C7E0A-3D2F-4C8B-9A61-7E2D4F0B8C35}";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kPolicyKey[] = "Software\\Policies\\Tevrin\\SerWedge";
const char* const kInstalledFiles[] = {"SerWedge.exe", "SerWedge.txt", "LICENSE", "policies\\SerWedge.admx",
                                       "policies\\en-US\\SerWedge.adml"};

std::string Folder(int csidl)
{
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

std::string InstallFolder()
{
    return Folder(CSIDL_PROGRAM_FILES) + "\\SerWedge";
}

// Where the i686 package installs on 64-bit Windows.
std::string InstallFolderX86()
{
    return Folder(CSIDL_PROGRAM_FILESX86) + "\\SerWedge";
}

// The user's own Run values: what "Start with Windows" writes (for the
// default instance and a profile), one for another copy of the program and
// another program's, each with its command; and which of them exist now.
std::vector<std::pair<std::string, std::string>> UsersRunValues(const std::string& program)
{
    return {{"SerWedge", "\"" + program + "\""},
            {"SerWedge Scale", "\"" + program + "\" /profile \"Scale\""},
            {"SerWedge Lane 2", "\"C:\\Elsewhere\\SerWedge.exe\" /profile \"Lane 2\""},
            {"Another Tool", "\"C:\\Tools\\another.exe\""}};
}

void WriteUsersRunValues(const std::string& program)
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kRunKey, true));
    for (const auto& [name, command] : UsersRunValues(program)) reg.WriteString(name, command);
}

std::vector<std::string> UsersRunValuesThere(const std::string& program)
{
    std::vector<std::string> there;
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(kRunKey)) return there;
    for (const auto& [name, command] : UsersRunValues(program))
        if (reg.ValueExists(name)) there.push_back(name);
    return there;
}

void DeleteUsersRunValues()
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(kRunKey, false)) return;
    for (const auto& [name, command] : UsersRunValues("")) reg.DeleteValue(name);
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Start menu shortcuts named SerWedge (the machine's or the user's
// menu: Wine puts a per-machine shortcut in the one it takes for it).
std::vector<std::string> Shortcuts()
{
    std::vector<std::string> found;
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        const std::string link = Folder(csidl) + "\\SerWedge.lnk";
        if (Exists(link)) found.push_back(link);
    }
    return found;
}

// msiexec with the arguments; its exit code.
DWORD Msiexec(const std::string& arguments)
{
    std::string cmd = "msiexec.exe " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return GetLastError();
    CloseHandle(pi.hThread);
    DWORD code = 9999;
    if (WaitForSingleObject(pi.hProcess, 180000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return code;
}

std::string Package(const char* name)
{
    return "\"" + HostPathToWindows(std::string(SERWEDGE_SHIPPED_DIR) + "/" + name) + "\"";
}

// The installed products of the upgrade code.
std::vector<std::string> Installed()
{
    std::vector<std::string> products;
    char code[39];
    for (DWORD i = 0; MsiEnumRelatedProductsA(kUpgradeCode, 0, i, code) == ERROR_SUCCESS; ++i)
        products.push_back(code);
    return products;
}

std::string InstalledVersion(const std::string& product)
{
    char version[64] = {};
    DWORD size = sizeof version;
    if (MsiGetProductInfoA(product.c_str(), INSTALLPROPERTY_VERSIONSTRING, version, &size) != ERROR_SUCCESS)
        return {};
    return version;
}

std::string MachineRunValue()
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(kRunKey) || !reg.ValueExists("SerWedge")) return {};
    return reg.ReadString("SerWedge");
}

bool RunsOnWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

void RemoveEveryInstallation()
{
    for (const std::string& product : Installed()) Msiexec("/x " + product + " /qn");
}

class SiteInstallTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string wrong = CheckShippedProgram(SERWEDGE_EXE, SERWEDGE_SUMS);
        ASSERT_TRUE(wrong.empty()) << wrong;
        RemoveEveryInstallation();
        ASSERT_TRUE(Installed().empty());
        TRegistry user(HKEY_CURRENT_USER);
        user.DeleteKey(kSettingsKey);
        ASSERT_TRUE(user.OpenKey(kSettingsKey, true));
        user.WriteString("EOP_In", "0D0A");
        user.WriteString("EOP_Out", "{enter}");
        TRegistry machine(HKEY_LOCAL_MACHINE);
        machine.DeleteKey(kPolicyKey);
    }
    void TearDown() override
    {
        RemoveEveryInstallation();
        DeleteUsersRunValues();
        TRegistry(HKEY_LOCAL_MACHINE).DeleteKey(kPolicyKey);
        TRegistry(HKEY_CURRENT_USER).DeleteKey(kSettingsKey);
    }
};

TEST_F(SiteInstallTest, InstallTypeUpgradeRepairRefuseTheOlderAndUninstall)
{
    const std::string program = InstallFolder() + "\\SerWedge.exe";
    {
        SCOPED_TRACE("silent installation for every user, started at logon");
        ASSERT_EQ(Msiexec("/i " + Package("SerWedge-win64.msi") + " /qn AUTOSTART=1"), 0u);
        for (const char* file : kInstalledFiles) EXPECT_TRUE(Exists(InstallFolder() + "\\" + file)) << file;
        EXPECT_EQ(Bytes(program), Bytes(HostPathToWindows(SERWEDGE_EXE)));
        EXPECT_EQ(Shortcuts().size(), 1u);
        EXPECT_EQ(MachineRunValue(), "\"" + program + "\"");
        ASSERT_EQ(Installed().size(), 1u);
    }
    {
        SCOPED_TRACE("the installed program types a code with the policy's end key");
        TRegistry policy(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(policy.OpenKey(kPolicyKey, true));
        policy.WriteString("EOP_Out", "{tab}");
        VirtualSerialDevice device{"COM1"};
        ASSERT_TRUE(device.Available()) << device.Error();
        TestReceiver receiver;
        ASSERT_TRUE(receiver.Start()) << receiver.Error();
        ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
        Program installed;
        ASSERT_TRUE(installed.Start("", program)) << installed.StartError();
        ASSERT_TRUE(device.Send("4711\r\n"));
        ASSERT_TRUE(WaitFor([&] { return receiver.Text().find(L"4711") != std::wstring::npos; }, 15000));
        ASSERT_TRUE(receiver.Sync()) << receiver.Error();
        EXPECT_EQ(receiver.Text(), L"4711\t");
        EXPECT_EQ(installed.Stop(), 0u);
        // The user's own value is untouched.
        TRegistry user(HKEY_CURRENT_USER);
        ASSERT_TRUE(user.OpenKeyReadOnly(kSettingsKey));
        EXPECT_EQ(user.ReadString("EOP_Out"), "{enter}");
    }
    std::string newer;
    {
        SCOPED_TRACE("a package of the next version replaces the installation in place");
        const std::string before = Installed().at(0);
        WriteUsersRunValues(program);
        ASSERT_EQ(Msiexec("/i " + Package("SerWedge-newer-win64.msi") + " /qn"), 0u);
        // An upgrade keeps the users' own start at logon: the removal runs
        // only where UPGRADINGPRODUCTCODE is not set. Wine's
        // RemoveExistingProducts removes the older product without it, so
        // there the values go with it; they are written again for the
        // uninstallation below.
        if (!RunsOnWine()) {
            EXPECT_EQ(UsersRunValuesThere(program).size(), UsersRunValues(program).size());
        }
        WriteUsersRunValues(program);
        const std::vector<std::string> products = Installed();
        ASSERT_EQ(products.size(), 1u);
        newer = products[0];
        EXPECT_NE(newer, before);
        EXPECT_NE(InstalledVersion(newer), InstalledVersion(before));
        for (const char* file : kInstalledFiles) EXPECT_TRUE(Exists(InstallFolder() + "\\" + file)) << file;
        EXPECT_EQ(Shortcuts().size(), 1u);
        // The start at logon that the older package set stays.
        EXPECT_EQ(MachineRunValue(), "\"" + program + "\"");
    }
    {
        SCOPED_TRACE("the same package again repairs");
        ASSERT_TRUE(DeleteFileA((InstallFolder() + "\\SerWedge.txt").c_str()));
        ASSERT_EQ(Msiexec("/i " + Package("SerWedge-newer-win64.msi") + " /qn"), 0u);
        EXPECT_TRUE(Exists(InstallFolder() + "\\SerWedge.txt"));
        EXPECT_EQ(Installed(), std::vector<std::string>{newer});
    }
    {
        SCOPED_TRACE("an older package is refused");
        EXPECT_NE(Msiexec("/i " + Package("SerWedge-win64.msi") + " /qn"), 0u);
        EXPECT_EQ(Installed(), std::vector<std::string>{newer});
        EXPECT_TRUE(Exists(program));
    }
    {
        SCOPED_TRACE("the uninstallation removes all it installed and leaves the user's settings");
        ASSERT_EQ(Msiexec("/x " + Package("SerWedge-newer-win64.msi") + " /qn"), 0u);
        EXPECT_TRUE(Installed().empty());
        for (const char* file : kInstalledFiles) EXPECT_FALSE(Exists(InstallFolder() + "\\" + file)) << file;
        EXPECT_FALSE(Exists(InstallFolder()));
        EXPECT_TRUE(Shortcuts().empty());
        EXPECT_EQ(MachineRunValue(), "");
        // The uninstalling user's "Start with Windows" of this program is
        // gone; another copy's and another program's values stay.
        EXPECT_EQ(UsersRunValuesThere(program),
                  (std::vector<std::string>{"SerWedge Lane 2", "Another Tool"}));
        TRegistry user(HKEY_CURRENT_USER);
        ASSERT_TRUE(user.OpenKeyReadOnly(kSettingsKey));
        EXPECT_EQ(user.ReadString("EOP_In"), "0D0A");
        EXPECT_EQ(user.ReadString("EOP_Out"), "{enter}");
    }
}

// The package of the other machine at the same version replaces the
// installation: one product, one folder, and its uninstall leaves nothing.
TEST_F(SiteInstallTest, TheOtherMachinesPackageReplacesTheInstallation)
{
    ASSERT_EQ(Msiexec("/i " + Package("SerWedge-win64.msi") + " /qn"), 0u);
    const std::vector<std::string> before = Installed();
    ASSERT_EQ(before.size(), 1u);
    const std::string version = InstalledVersion(before[0]);
    ASSERT_TRUE(Exists(InstallFolder() + "\\SerWedge.exe"));

    ASSERT_EQ(Msiexec("/i " + Package("SerWedge-win32.msi") + " /qn"), 0u);
    const std::vector<std::string> after = Installed();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(InstalledVersion(after[0]), version);
    for (const char* file : kInstalledFiles) {
        EXPECT_FALSE(Exists(InstallFolder() + "\\" + file)) << file;
        EXPECT_TRUE(Exists(InstallFolderX86() + "\\" + file)) << file;
    }
    EXPECT_EQ(Shortcuts().size(), 1u);

    ASSERT_EQ(Msiexec("/x " + Package("SerWedge-win32.msi") + " /qn"), 0u);
    EXPECT_TRUE(Installed().empty());
    EXPECT_FALSE(Exists(InstallFolderX86()));
    EXPECT_FALSE(Exists(InstallFolder()));
    EXPECT_TRUE(Shortcuts().empty());
}

} // namespace
