/*
 * Runs a real main window on substitutes the test controls and takes it down after each test.
 * SetUp clears the stored settings and puts a virtual device on COM1; the Store functions then
 * write registry values, and Create hands the fixture's fields to a new window through its
 * environment. Several of those are callbacks into the fixture, so the window must be gone before
 * the fixture is. Waiting goes through PumpUntil, which keeps messages flowing on the test's own
 * thread.
 */
#include "app/windows/tests/main_window_fixture.h"

#include "app/settings/settings_policy.h"

#include "base/temp_path.h"
#include "components/forms/form_win.h"
#include "components/serial/registry_win.h"

void MainWindowTest::SetUp()
{
    // Application is shared by every test in the process, so this part runs for the first one
    // only.
    static bool initialized = false;
    if (!initialized) {
        Application->Initialize();
        Application->Title = "Rivodu do zidodare converter";
        InitTempPath();
        initialized = true;
    }
    Application->MessageBoxFunction = [this](HWND, const std::string& text, const std::string& caption,
                                             UINT) {
        boxes.push_back(caption + "|" + text);
        return IDOK;
    };
    SetApplicationTerminator([this] { ++terminations; });
    InstallTypingPlatform(keyboard);
    ClearSettings();
    device = std::make_unique<VirtualSerialDevice>("COM1");
}

void MainWindowTest::TearDown()
{
    // The window goes first, since it may still hold the port that is unplugged below.
    Destroy();
    TRegistry(HKEY_LOCAL_MACHINE).DeleteKey(PolicyKeyOf(kSettingsKey));
    if (device && device->Available()) {
        // A new device for the next test, whatever this one left unread or
        // unplugged.
        device->Unplug();
        device->Plug();
    }
    InstallTypingPlatform(std::nullopt);
    SetApplicationTerminator(nullptr);
}

void DialogWindowTest::SetUp()
{
    MainWindowTest::SetUp();
    Application->OnMessage = [](MSG& msg, bool& handled) { handled = IsFormDialogMessage(msg); };
}

void DialogWindowTest::TearDown()
{
    // Cleared before the base class runs, because Destroy still pumps messages for 50 ms.
    Application->OnMessage = nullptr;
    MainWindowTest::TearDown();
}

TF_Main& MainWindowTest::Create(std::vector<std::string> systemPorts)
{
    TF_MainEnvironment env;
    // Read at each call, so a test moves the window's clock by changing tick after Create.
    env.TickCount = [this] { return realTicks ? static_cast<uint32_t>(GetTickCount()) : tick; };
    // The parameter hides the member and ends with this call; the callback below therefore reads
    // the member, which a test may change later.
    this->systemPorts = std::move(systemPorts);
    env.PortNames = [this] { return this->systemPorts; };
    env.ShellNotify = shell.Function();
    env.Integrity = integrity;
    env.SerialErrorBox = [this](const std::string& text, const std::string& caption) {
        if (serialBox)
            serialBox(text, caption);
        else
            serialBoxes.push_back(caption + "|" + text);
    };
    env.ProgramFile = programFile;
    env.AutoStartKey = autoStartKey;
    env.MachineAutoStartKey = machineAutoStartKey;
    env.Profile = profile;
    env.CommDriver = commDriver;
    if (packetTimeoutMs) env.PacketTimeoutMs = *packetTimeoutMs;
    if (reconnectIntervalMs) env.ReconnectIntervalMs = *reconnectIntervalMs;
    // The fixture keeps one pointer, so call Destroy before creating a second window.
    form = new TF_Main(nullptr, env);
    return *form;
}

void MainWindowTest::Destroy()
{
    // A null form is fine here, so TearDown may follow a test's own Destroy.
    delete form;
    form = nullptr;
    Pump(50);
}

bool MainWindowTest::PumpUntil(const std::function<bool()>& done, unsigned timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        Application->ProcessMessages();
        if (done()) return true;
        // Unsigned subtraction survives the tick wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        // Wakes after 10 ms even without input, as done() may depend on something that posts no
        // message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void MainWindowTest::Pump(unsigned ms)
{
    PumpUntil([] { return false; }, ms);
}

void MainWindowTest::Idle()
{
    bool done = true;
    form->appD2E->OnIdle(form->appD2E, done);
}

void MainWindowTest::ClearSettings()
{
    TRegistry reg(HKEY_CURRENT_USER);
    reg.DeleteKey(kSettingsKey);
    // The administrator's values too (and their Recommended key).
    TRegistry(HKEY_LOCAL_MACHINE).DeleteKey(PolicyKeyOf(kSettingsKey));
}

void MainWindowTest::StoreString(const std::string& name, const std::string& value)
{
    TRegistry reg(HKEY_CURRENT_USER);
    // A failed ASSERT leaves only this function; the calling test carries on, marked as failed.
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString(name, value);
}

namespace {

std::string PolicyKey(bool recommended)
{
    const std::string key = PolicyKeyOf(kSettingsKey);
    return recommended ? key + "\\" + kRecommendedKey : key;
}

} // namespace

void MainWindowTest::StorePolicyString(const std::string& name, const std::string& value, bool recommended)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(PolicyKey(recommended), true));
    reg.WriteString(name, value);
}

void MainWindowTest::StorePolicyNumber(const std::string& name, int32_t value, bool recommended)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(PolicyKey(recommended), true));
    reg.WriteInteger(name, value);
}

void MainWindowTest::StorePortNumber(int port)
{
    TSerialPort settings;
    settings.SetPortNumber(port);
    settings.SaveToRegistry(HKEY_CURRENT_USER, kSettingsKey, "ComConfig");
}

std::string MainWindowTest::LogText() const
{
    return form ? form->memLog->Text() : std::string();
}

std::string Typed(const TFakeKeyboard& keyboard)
{
    std::string out;
    // Works per UTF-16 unit: 0x41 gives 'A', 0xE9 gives '?', and a surrogate pair gives two.
    for (char16_t c : keyboard.TypedText()) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

void Feed(TF_Main& f, const std::string& bytes)
{
    f.dpPacket->ProcessBlock(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}
