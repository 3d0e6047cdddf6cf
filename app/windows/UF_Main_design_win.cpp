// The main window's components as designed: their properties, their
// placement, and the pictures of the toolbar and the tray.

#include <windows.h>

#include "app/windows/UF_Main_layout_win.h"
#include "app/windows/UF_Main_win.h"
#include "app/autostart/auto_start.h"
#include "app/windows/field_message_win.h"
#include "app/res/resource_ids.h"
#include "components/log/log_file_win.h"
#include "packets/marker_and_timeout.h"

using namespace main_window_layout;

// Builds the window's component tree in one pass, then puts the reconnect timer and the network
// device on top of the serial link. The constructor calls it after filling the defaults of env_,
// which the port, port box and tray icon take here, and before CreateDelivery and WireEvents,
// which use the pointers set here. Most event handlers are attached only in WireEvents. Settings
// given here are starting values: FormCreate later loads the stored ones and opens the port.
void TF_Main::CreateComponents()
{
    SetCaption("Rivodu do zidodare");
    SetLeft(656);
    SetTop(209);
    SetClientWidth(263);
    SetClientHeight(343);
    SetMainForm(true);

    const HINSTANCE module = GetModuleHandleA(nullptr);

    // Settings fields.
    Panel1 = new TPanel(this, this);
    Panel1->SetHeight(kPanelHeight);
    Panel1->SetAlign(alTop);

    lblPort = new TLabel(this, Panel1);
    lblPort->SetCaption("COM port");
    lblPort->SetLeft(kLabelLeft);
    // Labels sit 3 pixels below their field's top so that the texts line up: the first row has its
    // field at 5 and its label at 8.
    lblPort->SetTop(kRowTop[0] + 3);
    lblEOP_in = new TLabel(this, Panel1);
    lblEOP_in->SetCaption("End-of-packet from COM (hex)");
    lblEOP_in->SetLeft(kLabelLeft);
    lblEOP_in->SetTop(kRowTop[1] + 3);
    lblEOP_out = new TLabel(this, Panel1);
    lblEOP_out->SetCaption("End-of-packet for keyboard");
    lblEOP_out->SetLeft(kLabelLeft);
    lblEOP_out->SetTop(kRowTop[2] + 3);

    edEOP_in = new TEdit(this, Panel1);
    // The fields end at 181 + 78 = 259, which leaves 4 of the 263 pixels of client width.
    edEOP_in->SetBounds(kFieldLeft, kRowTop[1], kFieldWidth, kFieldHeight);

    cbxEOP_out = new TComboBox(this, Panel1);
    cbxEOP_out->SetBounds(kFieldLeft, kRowTop[2], kFieldWidth, kFieldHeight);
    for (const char* item : {"", "{enter}", "{tab}", "{down}", "{end}", "{escape}"})
        cbxEOP_out->Items().Add(item);
    cbxEOP_out->SetText("");
    // The message starts at 83, just under the panel's designed height, and is 263 - 12 = 251
    // wide. cbxEOP_outChange passes the same kPanelHeight when it shows a problem, so the two must
    // stay equal.
    lblEOP_outError = MakeFieldMessage(this, Panel1, kLabelLeft, kPanelHeight, 263 - 2 * kLabelLeft, 28);

    // Serial port, detector and port box.
    comIn = new TSerialPort(this, env_.CommDriver);
    // Line settings until LoadConfig reads the ComConfig record, and a policy's record after it.
    comIn->SetPortNumber(1);
    comIn->SetBaudRate(9600);
    comIn->SetByteSize(8);
    comIn->SetParity(paNone);
    comIn->SetStopBits(sbOne);
    comIn->SetHandshake(spHardware);
    comIn->InputBufferSize = 4096;
    comIn->OutputBufferSize = 4096;
    comIn->SetReadTimeout(0);
    comIn->SetWriteTimeout(100);
    // A port chosen in the port box opens as Connect opens one.
    comIn->ReopenWaitMs = kConnectWaitMs;

    dpPacket = new TDataProcessor(this);
    // The design marker "eoln" is replaced when the settings are loaded.
    ConfigureMarkerAndTimeout(*dpPacket, "eoln", env_.PacketTimeoutMs);
    // The processor belongs to whichever link is in use: UseLink takes it off the old link and
    // gives it to the new one.
    comIn->SetDataProcessor(dpPacket);

    pbIn = new TPortBox(this, env_.PortNames);
    pbIn->SetParentWindow(Panel1->Handle(), kFieldLeft, kRowTop[0], kFieldWidth, 200);
    // The port box is placed by a raw window handle, and its font is set by message; TRUE makes it
    // redraw at once.
    SendMessageA(pbIn->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), TRUE);
    pbIn->ResetOnChanged = false;
    pbIn->SetSerialPort(comIn);

    // Actions and their pictures.
    illMain = new TImageList(this, 32, 32);
    // The order of these three calls gives the indexes 0, 1 and 2 that the toolbar buttons use
    // below.
    illMain->AddFromResource(module, IDI_TOOL_CONFIG);
    illMain->AddFromResource(module, IDI_TOOL_SAVE);
    illMain->AddFromResource(module, IDI_TOOL_LOG);

    alMain = new TActionList(this);
    auto makeAction = [this](const char* caption) {
        auto* action = new TAction(this);
        action->SetCaption(caption);
        action->SetActionList(alMain);
        return action;
    };
    acConfig = makeAction("COM parameters");
    acSaveConfig = makeAction("Save current settings");
    acLog = makeAction("View log");
    // acLog is the one action without an OnUpdate handler in WireEvents; its button has the check
    // style to match.
    acLog->AutoCheck = true;
    acClose = makeAction("acClose");
    acConnect = makeAction("Connect");
    acDisconnect = makeAction("Disconnect");
    acAutoStart = makeAction(kAutoStartCaption);
    acOptions = makeAction("Options...");

    // Toolbar: three picture buttons with their captions below.
    tbarMain = new TToolBar(this, this);
    tbarMain->SetAlign(alTop);
    tbarMain->SetImages(illMain->Handle());
    tbarMain->SetAutoSize(true);
    tbtnConfig = new TToolButton(this, tbarMain);
    tbtnConfig->SetImageIndex(0);
    tbtnConfig->SetAction(acConfig);
    tbtnSaveConfig = new TToolButton(this, tbarMain);
    tbtnSaveConfig->SetImageIndex(1);
    tbtnSaveConfig->SetAction(acSaveConfig);
    tbtnLog = new TToolButton(this, tbarMain);
    tbtnLog->SetImageIndex(2);
    tbtnLog->SetStyle(tbsCheck);
    tbtnLog->SetAction(acLog);
    tbarMain->SetMaxTextRows(2);
    // Three buttons take 3 * 87 = 261 pixels, so they fit side by side in the client width of 263.
    tbarMain->SetButtonSize(kToolButtonWidth, kToolButtonHeight);
    Application->RegisterActionList(alMain, Handle());

    // Log view.
    panLog = new TPanel(this, this);
    panLog->SetHeight(158);
    panLog->SetAlign(alTop);
    panLog->SetVisible(false);
    memLog = new TMemo(this, panLog);
    memLog->SetAlign(alClient);
    // The log file keeps every line whole; the view shows enough of a long
    // one (a packet of thousands of bytes) to tell what it was.
    memLog->SetMaxLineLength(kLogViewLineLength);

    logMain = new TLogFile(this, MakeWindowsLogPlatform());
    logMain->SizeLimit = 20480;
    // A provisional name: FormCreate sets the real one, in the temporary folder, before it loads
    // the settings.
    logMain->SetFileName("serial.log");
    logMain->DetailLevel = dlDebug;
    logMain->Options = loSafeMode | loDate | loTime | loDebugOut;
    logMain->VisualOutput = [this](const std::string& line) {
        if (memLog) memLog->Lines().Add(line);
    };

    // Tray icon with its menu.
    ilTrayIcon = new TImageList(this, 24, 24);
    // Index 0 is the closed picture and 1 the open one; ShowConnected, ShowDisconnected and
    // comInClose choose by these numbers.
    ilTrayIcon->AddFromResource(module, IDI_TRAY_CLOSED);
    ilTrayIcon->AddFromResource(module, IDI_TRAY_OPEN);

    popTray = new TPopupMenu(this);
    miClose = new TMenuItem(this);
    miClose->SetAction(acClose);
    miConnect = new TMenuItem(this);
    miConnect->SetAction(acConnect);
    miDisconnect = new TMenuItem(this);
    miDisconnect->SetAction(acDisconnect);
    popTray->Add(miClose);
    popTray->Add(miConnect);
    popTray->Add(miDisconnect);
    // The constructor passes Count() - 3 to the device requests: with six items that is 3, this
    // separator's index. An item added or removed from here on changes what that 3 must be.
    miSeparator = new TMenuItem(this);
    miSeparator->Caption = std::string(1, '-'); // a separator line
    popTray->Add(miSeparator);
    miAutoStart = new TMenuItem(this);
    miAutoStart->SetAction(acAutoStart);
    popTray->Add(miAutoStart);
    miOptions = new TMenuItem(this);
    miOptions->SetAction(acOptions);
    popTray->Add(miOptions);

    trayComm = new TTrayIcon(this, Application, env_.ShellNotify);
    trayComm->SetIcons(ilTrayIcon);
    trayComm->SetIconIndex(0);
    trayComm->SetPopupMenu(popTray);
    trayComm->SetMinimizeToTray(true);
    // Made visible last, when its picture and menu are already set.
    trayComm->SetVisible(true);

    appD2E = new TApplicationEvents(this, Application);
    // The device link that the window connects, tells and reconnects.
    link_ = comIn;
    tmReconnect = new TReconnectTimer(this, Handle(), link_);
    // The hooks read link_ when they are called, so after a switch they give the link then in use.
    // A switch must go through UseLink, which also moves the handlers, the processor and the
    // timer.
    network_ = std::make_unique<TNetworkDevice>(
        this, *comIn, *pbIn,
        TNetworkDevice::THooks{[this](TDeviceLink* link) { UseLink(link); }, [this] { return link_; },
                               [this] { return Connect(); },
                               [this](const std::string& text) { Announce(text); },
                               [this] { return Handle(); }});
    // Kept to compare with link_: ShowConnected and comInClose tell a network link from the serial
    // port by it.
    netIn = network_->Port();
}
