// A window that runs as a profile names it everywhere and keeps to its own
// settings key and log file; and the typing lock that keeps the packets of
// several instances apart, in the test's own process (another thread of it
// stands for the other instance).

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/delivery/typing_lock_win.h"
#include "components/serial/registry_win.h"
#include "app/windows/tests/main_window_fixture.h"

namespace {

// Digits and Enter as typed.
std::string TypedDigits(const TFakeKeyboard& keyboard)
{
    std::string out;
    for (char c : Typed(keyboard))
        if ((c >= '0' && c <= '9') || c == '\r') out += c;
    return out;
}

std::string ReadValue(const std::string& key, const std::string& name)
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(key)) return "(no key)";
    if (!reg.ValueExists(name)) return "(no value)";
    return reg.ReadString(name);
}

TEST_F(MainWindowTest, ProfileKeepsToItsOwnSettingsAndLogAndNamesItselfEverywhere)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    profile = TProfile("Scale");
    const std::string profileKey = std::string(kSettingsKey) + "\\Profiles\\Scale";
    StoreString("EOP_In", "0D0A"); // the default instance's: not read
    StoreString("EOP_Out", "{enter}");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(profileKey, true));
        reg.WriteString("EOP_In", "0D");
        reg.WriteString("EOP_Out", "{tab}");
    }

    TF_Main& f = Create();
    EXPECT_EQ(f.Caption(), std::string("Rivodu do zidodare v. ") + SERWEDGE_PROJECT_VERSION + " - Scale");
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge Scale connected to COM1");
    EXPECT_EQ(shell.LastTip(), "SerWedge Scale connected to COM1");
    EXPECT_EQ(f.cbxEOP_out->Text(), "{tab}");
    EXPECT_EQ(f.dpPacket->DataPackets().Items(0)->PacketEnd, "\r");

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    std::string stem = module;
    stem = stem.substr(stem.find_last_of('\\') + 1);
    stem = stem.substr(0, stem.find_last_of('.'));
    EXPECT_EQ(f.logMain->FileName(), std::string(temp) + stem + "-Scale.log");

    // "Save current settings" writes the profile's key, and only that.
    f.cbxEOP_out->SetText("{down}");
    f.acSaveConfig->Execute();
    EXPECT_EQ(ReadValue(profileKey, "EOP_Out"), "{down}");
    EXPECT_EQ(ReadValue(profileKey, "EOP_In"), "0D");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKeyReadOnly(profileKey));
        EXPECT_EQ(reg.ReadBinaryData("ComConfig").size(), 49u);
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + std::string(kSettingsKey)));
        std::vector<std::string> names = reg.GetValueNames();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"EOP_In", "EOP_Out"}));
        EXPECT_EQ(reg.ReadString("EOP_Out"), "{enter}");
    }

    // The texts that name the port name the profile too.
    ASSERT_TRUE(device->Unplug());
    ASSERT_TRUE(PumpUntil([&] { return !f.comIn->Active(); })) << "the port did not close";
    tick += 5001;
    Idle(); // the device is still gone
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge Scale is disconnected");
    ASSERT_TRUE(device->Plug());
    tick += 5001;
    Idle();
    ASSERT_TRUE(f.comIn->Active());
    EXPECT_EQ(shell.BalloonTexts(),
              (std::vector<std::string>{"SerWedge Scale|Port COM1 (Scale) lost",
                                        "SerWedge Scale|Port COM1 (Scale) opened again"}));
    EXPECT_NE(LogText().find("] Port COM1 (Scale) lost"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("] Port COM1 (Scale) opened again"), std::string::npos) << LogText();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Another instance of the logon, played by a thread of the test: it takes
// the typing lock and keeps it until told to let it go, or dies with it.
class OtherInstance {
public:
    explicit OtherInstance(bool dieHoldingTheLock)
        : held_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          release_(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        thread_ = std::thread([this, dieHoldingTheLock] {
            const HANDLE lock = CreateMutexA(nullptr, FALSE, kTypingMutexName);
            WaitForSingleObject(lock, INFINITE);
            SetEvent(held_);
            WaitForSingleObject(release_, 30000);
            if (!dieHoldingTheLock) ReleaseMutex(lock);
            CloseHandle(lock);
        });
        WaitForSingleObject(held_, 10000);
    }
    ~OtherInstance()
    {
        Release();
        thread_.join();
        CloseHandle(held_);
        CloseHandle(release_);
    }
    void Release() { SetEvent(release_); }

private:
    HANDLE held_;
    HANDLE release_;
    std::thread thread_;
};

constexpr UINT kProbe = WM_APP + 40;  // sent: is your packet waiting?
constexpr UINT kPosted = WM_APP + 41; // posted: handled when?

struct WaitProbe {
    MainWindowTest* test = nullptr;
    TF_Main* form = nullptr;
    const TFakeKeyboard* keyboard = nullptr;
    bool postedHandled = false;
    bool postedHandledBeforeTheKeys = false;
};

LRESULT CALLBACK ProbeSubclass(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data)
{
    auto* probe = reinterpret_cast<WaitProbe*>(data);
    if (message == kProbe) {
        // The packet waits (received data held back), no key yet.
        return probe->form->comIn->ReceiveHeld() && probe->keyboard->Events().empty();
    }
    if (message == kPosted) {
        probe->postedHandled = true;
        probe->postedHandledBeforeTheKeys = probe->keyboard->Events().empty();
        return 0;
    }
    return DefSubclassProc(window, message, wp, lp);
}

// The typing lock is never waited for: while another instance holds it,
// the packet waits with the data after it, and the window goes on with its
// messages, posted ones too (the tray, Close).
TEST_F(MainWindowTest, WhileAnotherInstanceTypesThePacketWaitsAndTheWindowGoesOn)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());
    WaitProbe probe{this, &f, &keyboard};
    ASSERT_TRUE(SetWindowSubclass(f.Handle(), ProbeSubclass, 1, reinterpret_cast<DWORD_PTR>(&probe)));

    OtherInstance other(false);
    std::atomic<bool> answeredWhileWaiting = false;
    std::thread prober([&] {
        // Asks until the window answers from inside the wait.
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 10000) {
            DWORD_PTR waiting = 0;
            if (SendMessageTimeoutA(f.Handle(), kProbe, 0, 0, SMTO_ABORTIFHUNG, 1000, &waiting) && waiting) {
                answeredWhileWaiting = true;
                break;
            }
            Sleep(10);
        }
        PostMessageA(f.Handle(), kPosted, 0, 0);
        // More data from the device while the window waits.
        device->Send("34\r\n");
        device->Drain();
        other.Release();
    });

    ASSERT_TRUE(device->Send("12\r\n"));
    const bool typed = PumpUntil([&] { return TypedDigits(keyboard) == "12\r34\r"; }, 20000);
    prober.join();
    RemoveWindowSubclass(f.Handle(), ProbeSubclass, 1);
    ASSERT_TRUE(typed) << TypedDigits(keyboard) << "\n" << LogText();

    EXPECT_TRUE(answeredWhileWaiting);
    EXPECT_TRUE(probe.postedHandled);
    EXPECT_TRUE(probe.postedHandledBeforeTheKeys) << "the window's messages waited for the typing lock";
    EXPECT_TRUE(keyboard.KeysDown().empty());
    const std::string log = LogText();
    EXPECT_NE(log.find("] Waiting: another SerWedge is typing"), std::string::npos) << log;
    const size_t first = log.find("] Sent: 12{enter}");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("] Sent: 34{enter}", first), std::string::npos) << log;
    EXPECT_EQ(log.find("taken over"), std::string::npos) << log;
}

TEST_F(MainWindowTest, LockLeftByAnInstanceThatDiedIsTakenOverAndItsModifiersLetGo)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    TF_Main& f = Create();
    {
        OtherInstance dead(true); // ends its thread still owning the lock
    }
    Feed(f, "56\r\n");
    EXPECT_EQ(TypedDigits(keyboard), "56\r");
    const std::vector<TKeyRecord>& events = keyboard.Events();
    constexpr uint8_t kModifiers[] = {0x10, 0x11, 0x12}; // Shift, Ctrl, Alt
    ASSERT_GE(events.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].Vk, kModifiers[i]) << i;
        EXPECT_TRUE(events[i].Flags & kKeyEventKeyUp) << i;
    }
    EXPECT_TRUE(keyboard.KeysDown().empty());
    const std::string taken = "] Typing lock taken over from an instance that ended while typing";
    EXPECT_NE(LogText().find(taken), std::string::npos) << LogText();

    // Released after that packet like any other: the next one types at once.
    Feed(f, "78\r\n");
    EXPECT_EQ(TypedDigits(keyboard), "56\r78\r");
    EXPECT_EQ(LogText().find(taken), LogText().rfind(taken));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
