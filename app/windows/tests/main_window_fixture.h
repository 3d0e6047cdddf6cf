#pragma once
// A main window created in the test's own process, with the tick count, the
// list of system ports and the shell under the test's control, message
// boxes recorded instead of shown, and typing going to a recording
// keyboard. The serial port is the real component on COM1 of the test
// prefix, behind the virtual device.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/UF_Main_win.h"
#include "app/delivery/elevated_target.h"
#include "tools/testsupport/keys/fake_keyboard.h"
#include "keys/sendkeys.h"
#include "tools/testsupport/recording_shell_win.h"
#include "tools/testsupport/virtual_device.h"

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window (FormCreate runs inside) with the given ports.
    TF_Main& Create(std::vector<std::string> systemPorts = {"COM1"});
    void Destroy();

    // Handles messages until done() holds or timeoutMs has passed.
    bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 5000);
    void Pump(unsigned ms);
    // The idle notification, as the application raises it.
    void Idle();

    // Settings under HKCU\Software\Tevrin\SerWedge (the profiles' keys
    // below it are cleared with it).
    static void ClearSettings();
    static void StoreString(const std::string& name, const std::string& value);
    // A value of the administrator's: under the policy key, or its
    // Recommended key when recommended.
    static void StorePolicyString(const std::string& name, const std::string& value,
                                  bool recommended = false);
    static void StorePolicyNumber(const std::string& name, int32_t value, bool recommended = false);
    static void StorePortNumber(int port);

    std::string LogText() const;

    uint32_t tick = 1000000;
    // The system's ports as the window reads them (Create sets them; a test
    // may change them, as devices come and go).
    std::vector<std::string> systemPorts;
    // The serial driver under the window's port; the system's when not set.
    TCommDriver* commDriver = nullptr;
    // When set, the window's own program file and its Run key instead of
    // the real ones.
    std::string programFile;
    std::string autoStartKey;
    // The machine's Run key (HKLM) when set.
    std::string machineAutoStartKey;
    // The profile the window runs as; the default instance when not set.
    TProfile profile;
    // The packet timeout and the reconnection interval; the program's when
    // not set. Tests that wait for them in real time but are about
    // something else set them short.
    std::optional<int32_t> packetTimeoutMs;
    std::optional<uint32_t> reconnectIntervalMs;
    bool realTicks = false;               // the window reads GetTickCount, not tick
    std::vector<std::string> boxes;       // "caption|text" of the error boxes
    std::vector<std::string> serialBoxes; // of the serial component's box
    // Shows the serial component's box; records into serialBoxes when empty.
    std::function<void(const std::string& text, const std::string& caption)> serialBox;
    TRecordingShell shell; // the notification area the tray icon talks to
    // The integrity levels the window sees; the system's when not set.
    std::shared_ptr<TWindowIntegrity> integrity;
    int terminations = 0;
    TFakeKeyboard keyboard;
    TF_Main* form = nullptr;
    std::unique_ptr<VirtualSerialDevice> device;
};

// A main window test whose windows get dialog navigation (Tab, Enter, Esc)
// as the program's message loop gives it.
class DialogWindowTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// What the window of the typed keys received as characters (WM_CHAR), one
// byte each; '?' for a character beyond ASCII.
std::string Typed(const TFakeKeyboard& keyboard);

// Bytes as the window's packet detector receives them from the port.
void Feed(TF_Main& f, const std::string& bytes);
