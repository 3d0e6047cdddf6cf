// The main window (Windows only): its components as designed, start-up,
// connection control, reconnection while hidden, settings, and packet
// delivery to the keyboard.

#include "UF_Main_win.h"

#include <windows.h>

#include <dbt.h>

#include <utility>

#include "app/auto_start_win.h"
#include "app/box_redirect.h"
#include "app/elevated_target.h"
#include "app/encoding_setting.h"
#include "app/end_marker.h"
#include "app/field_message_win.h"
#include "app/pending_boxes.h"
#include "app/reconnect_rule.h"
#include "app/UF_Options_win.h"
#include "app/settings_store_win.h"
#include "app/typing_lock_win.h"
#include "app/typing_outcome.h"
#include "app/typing_settings.h"
#include "app/window_integrity_win.h"
#include "app/res/resource_ids.h"
#include "base/file_version.h"
#include "base/program_file.h"
#include "base/temp_path.h"
#include "components/core/exception_handler.h"
#include "components/log/log_file_win.h"
#include "components/serial/registry_win.h"
#include "components/core/sysutils.h"
#include "keys/key_injector.h"
#include "keys/packet_typing.h"
#include "keys/sendkeys.h"
#include "keys/text_decoder.h"
#include "packets/marker_and_timeout.h"

TF_Main* F_Main = nullptr;

namespace {

// How long Connect waits for the port before it tells "Connecting to ...":
// a port that opens at all opens well within it.
constexpr uint32_t kConnectWaitMs = 250;

// "…" in the ANSI code page, where it has one.
std::string AnsiEllipsis()
{
    const wchar_t ellipsis = 0x2026;
    char out[8];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, &ellipsis, 1, out, sizeof out, nullptr, &usedDefault);
    return n > 0 && !usedDefault ? std::string(out, static_cast<size_t>(n)) : std::string("...");
}

std::string ExtractFileName(const std::string& path)
{
    const size_t sep = path.find_last_of("\\/:");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Placement of the three labelled fields in Panel1.
constexpr int kRowTop[3] = {5, 31, 57};
constexpr int kLabelLeft = 6;
constexpr int kFieldLeft = 181;
constexpr int kFieldWidth = 78;
constexpr int kFieldHeight = 21;
constexpr int kPanelHeight = 83;

// Toolbar buttons: a 32 x 32 picture with the caption below it, in up to two
// lines, three buttons side by side in the window's width.
constexpr int kToolButtonWidth = 87;
constexpr int kToolButtonHeight = 68;

// The most characters of a line that the log view shows.
constexpr int kLogViewLineLength = 1024;

} // namespace

TF_Main::TF_Main(TComponent* owner, TF_MainEnvironment environment)
    : TForm(owner), env_(std::move(environment))
{
    if (!env_.TickCount) env_.TickCount = [] { return static_cast<uint32_t>(GetTickCount()); };
    if (!env_.PortNames) env_.PortNames = SystemSerialPortNames;
    if (env_.ProgramFile.empty()) env_.ProgramFile = ProgramFileName();
    if (env_.AutoStartKey.empty()) env_.AutoStartKey = kAutoStartRunKey;
    if (!env_.Integrity) env_.Integrity = MakeWindowsIntegrity();
    if (!env_.CodePages) env_.CodePages = DefaultCodePages();
    elevatedCheck_ = std::make_unique<TElevatedTargetCheck>(*env_.Integrity);
    F_Main = this;
    CreateComponents();
    UseDeviceEncoding(*FindCodePageEncoding(*env_.CodePages, TTextEncoding{TEncodingChoice::Ansi}));
    WireEvents();
    CreatePendingBoxes();
    CreateTypingLock();
    DoCreate();
    // Hidden and closed after a start that failed: the timer takes over.
    tmReconnect->Update();
}

TF_Main::~TF_Main()
{
    // The components go while the window's members are still alive: the
    // port closes (OnClose reaches this window), the tray icon is removed.
    if (link_) {
        link_->OnClose = nullptr;
        link_->OnOpenDone = nullptr;
    }
    pendingBoxes_.reset(); // boxes not shown yet are dropped with the window
    boxHold_.reset();
    menuHold_.reset();
    // Lines written while the components go (the port's last ones) may
    // still find the file unwritable; the tray is no longer there to tell.
    if (logMain) logMain->OnWriteError = [](TObject*, const std::string&) {};
    DestroyComponents();
    if (F_Main == this) F_Main = nullptr;
}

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
    edEOP_in->SetBounds(kFieldLeft, kRowTop[1], kFieldWidth, kFieldHeight);

    cbxEOP_out = new TComboBox(this, Panel1);
    cbxEOP_out->SetBounds(kFieldLeft, kRowTop[2], kFieldWidth, kFieldHeight);
    for (const char* item : {"", "{enter}", "{tab}", "{down}", "{end}", "{escape}"})
        cbxEOP_out->Items().Add(item);
    cbxEOP_out->SetText("");
    lblEOP_outError = MakeFieldMessage(this, Panel1, kLabelLeft, kPanelHeight, 263 - 2 * kLabelLeft, 28);

    // Serial port, detector and port box.
    comIn = new TSerialPort(this, env_.CommDriver);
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
    comIn->SetDataProcessor(dpPacket);

    pbIn = new TPortBox(this, env_.PortNames);
    pbIn->SetParentWindow(Panel1->Handle(), kFieldLeft, kRowTop[0], kFieldWidth, 200);
    SendMessageA(pbIn->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), TRUE);
    pbIn->ResetOnChanged = false;
    pbIn->SetSerialPort(comIn);

    // Actions and their pictures.
    illMain = new TImageList(this, 32, 32);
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
    acLog->AutoCheck = true;
    acClose = makeAction("acClose");
    acConnect = makeAction("Connect");
    acDisconnect = makeAction("Disconnect");
    acAutoStart = makeAction("Start with Windows");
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
    logMain->SetFileName("serial.log");
    logMain->DetailLevel = dlDebug;
    logMain->Options = loSafeMode | loDate | loTime | loDebugOut;
    logMain->VisualOutput = [this](const std::string& line) {
        if (memLog) memLog->Lines().Add(line);
    };

    // Tray icon with its menu.
    ilTrayIcon = new TImageList(this, 24, 24);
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
    trayComm->SetVisible(true);

    appD2E = new TApplicationEvents(this, Application);
    // The device link that the window connects, tells and reconnects.
    link_ = comIn;
    tmReconnect = new TReconnectTimer(this, Handle(), link_);
    network_ = std::make_unique<TNetworkDevice>(
        this, *comIn, *pbIn,
        TNetworkDevice::THooks{[this](TDeviceLink* link) { UseLink(link); }, [this] { return link_; },
                               [this] { return Connect(); },
                               [this](const std::string& text) { Announce(text); },
                               [this] { return Handle(); }});
    netIn = network_->Port();
}

void TF_Main::WireEvents()
{
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    edEOP_in->OnKeyPress = [this](TObject* s, char& k) { edEOP_inKeyPress(s, k); };
    edEOP_in->OnChange = [this](TObject* s) { edEOP_inChange(s); };
    cbxEOP_out->OnChange = [this](TObject* s) { cbxEOP_outChange(s); };
    link_->OnClose = [this](TObject* s) { comInClose(s); };
    link_->OnOpenDone = [this](TObject* s) { comInOpenDone(s); };
    dpPacket->OnDataPacket = [this](TObject* s, TDataPacket* p) { dpPacketDataPacket(s, p); };
    dpPacket->OnTimeout = [this](TObject* s) { dpPacketTimeout(s); };
    dpPacket->OnBufferFull = [this](TObject*, TDataPacket*, int32_t count) {
        logMain->LogMessage(dlDebug, "Dropped: " + std::to_string(count) + " bytes without an end of packet");
    };
    dpPacket->OnFatalError = [this](TObject* s, uint32_t code, uint32_t detail, const std::string& msg,
                                    bool& raise) { dpPacketFatalError(s, code, detail, msg, raise); };
    trayComm->OnClick = [this](TObject* s) { trayCommClick(s); };
    // With the menu open, its modal loop handles posted messages: a packet
    // started there would type into the menu (on Windows it has the
    // keyboard, and letters pick its items).
    popTray->OnPopup = [this](TObject*) {
        menuHold_.emplace(*link_);
        HoldDetectorTimer(true);
    };
    popTray->OnClosed = [this](TObject*) {
        if (!menuHold_) return;
        menuHold_.reset();
        HoldDetectorTimer(false);
    };
    logMain->OnWriteError = [this](TObject* s, const std::string& m) { logMainWriteError(s, m); };
    appD2E->OnIdle = [this](TObject* s, bool& done) { appD2EIdle(s, done); };
    tmReconnect->Wait = [this] {
        return ReconnectWait(LastTryTick, env_.TickCount(), env_.ReconnectIntervalMs);
    };
    tmReconnect->OnTimer = [this](TObject* s) { tmReconnectTimer(s); };
    tmReconnect->OnDeviceArrival = [this](TObject* s) { tmReconnectDeviceArrival(s); };
    // Device notices wait while a packet is typed; the port box follows them.
    tmReconnect->Busy = [this] { return typing_; };
    tmReconnect->OnDevicesChanged = [this](TObject*) { pbIn->Refresh(); };
    // Line errors and a full receive queue are told in the log, view or not.
    link_->OnNotice = [this](TObject*, const std::string& text) { logMain->LogMessage(dlSimple, text); };
    pbIn->OnChange = [this](TObject* s) { pbInChange(s); };

    acConfig->OnExecute = [this](TObject* s) { acConfigExecute(s); };
    acConfig->OnUpdate = [this](TObject* s) { acConfigUpdate(s); };
    acSaveConfig->OnExecute = [this](TObject* s) { acSaveConfigExecute(s); };
    acSaveConfig->OnUpdate = [this](TObject* s) { acSaveConfigUpdate(s); };
    acLog->OnExecute = [this](TObject* s) { acLogExecute(s); };
    acClose->OnExecute = [this](TObject* s) { acCloseExecute(s); };
    acClose->OnUpdate = [this](TObject* s) { acCloseUpdate(s); };
    acConnect->OnExecute = [this](TObject* s) { acConnectExecute(s); };
    acConnect->OnUpdate = [this](TObject* s) { acConnectUpdate(s); };
    acDisconnect->OnExecute = [this](TObject* s) { acDisconnectExecute(s); };
    acDisconnect->OnUpdate = [this](TObject* s) { acDisconnectUpdate(s); };
    acAutoStart->OnExecute = [this](TObject* s) { acAutoStartExecute(s); };
    acAutoStart->OnUpdate = [this](TObject* s) { acAutoStartUpdate(s); };
    acOptions->OnExecute = [this](TObject* s) { acOptionsExecute(s); };
    acOptions->OnUpdate = [this](TObject* s) { acOptionsUpdate(s); };
}

// --- start-up and connection --------------------------------------------------

void TF_Main::FormCreate(TObject*)
{
    LastTryTick = env_.TickCount();
    SetCaption(Caption() + " v. " + GetFileVersionText(env_.ProgramFile) + env_.Profile.CaptionSuffix());

    std::string folder = TempPath;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    logMain->SetFileName(folder + env_.Profile.LogFileName(ExtractFileName(env_.ProgramFile)));
    DeleteFileA(logMain->FileName().c_str()); // each run starts a new log

    try {
        LoadConfig();
    } catch (...) {
        // A failed load must not leave the design marker in force.
        dpPacket->DataPackets().Items(0)->PacketEnd.clear();
        throw;
    }

    // A port that takes long to open: the window waits for the outcome.
    if (!Connect()) {
        if (link_->Opening())
            showIfOpenFails_ = true;
        else
            Show();
    }
    SetAutoSize(true);
}

// The port is opened on a thread of its own (TDeviceLink::BeginOpen): a
// port that takes longer than a moment to open is told as connecting, and
// its outcome comes through comInOpenDone; meanwhile the window and the tray
// keep answering, and no second open begins.
bool TF_Main::Connect()
{
    if (link_->Opening()) return false;
    try {
        if (link_->BeginOpen(kConnectWaitMs) == TDeviceLink::TOpenStart::Pending) {
            ShowConnecting();
            return false;
        }
    } catch (...) {
        ShowDisconnected();
        return false;
    }
    ShowConnected();
    return true;
}

void TF_Main::ShowConnecting()
{
    const std::string text = "Connecting to " + link_->DisplayName() + AnsiEllipsis();
    trayComm->SetHint(text);
    logMain->LogMessage(dlSimple, text);
}

void TF_Main::ShowConnected()
{
    trayComm->SetIconIndex(1);
    trayComm->SetHint(ConnectedHint());
    Announce(portLoss_.Opened(env_.Profile.PortLabel(link_->DisplayName()), link_ == netIn));
    network_->Opened();
}

void TF_Main::ShowDisconnected()
{
    trayComm->SetIconIndex(0);
    trayComm->SetHint(DisconnectedHint());
    network_->OpenFailed();
}

// A slow open has finished (a cancelled one never comes here).
void TF_Main::comInOpenDone(TObject*)
{
    const bool showWindow = std::exchange(showIfOpenFails_, false);
    const bool chosen = std::exchange(openOfChosenPort_, false);
    if (link_->Active()) {
        ShowConnected();
        return;
    }
    ShowDisconnected();
    if (showWindow) Show();
    // As when the chosen port fails at once: the error box.
    if (chosen) HandleException(Exception(link_->OpenError()));
}

void TF_Main::FormClose(TObject*, TCloseAction& Action)
{
    if (typing_) {
        // Sent while a packet is typed: handled after it, in its turn.
        PostMessageA(Handle(), WM_CLOSE, 0, 0);
        Action = caNone;
        return;
    }
    if (Visible()) {
        Action = caNone;
        Hide();
    } else {
        link_->SetActive(false);
    }
}

void TF_Main::appD2EIdle(TObject*, bool&)
{
    if (link_->Active() || link_->Opening()) return;
    if (static_cast<uint32_t>(env_.TickCount() - LastTryTick) <= env_.ReconnectIntervalMs) return;
    LastTryTick = env_.TickCount();
    if (!Visible()) Connect();
}

// The timer gives the idle check a chance that no message would give.
void TF_Main::tmReconnectTimer(TObject*)
{
    bool done = true;
    appD2EIdle(appD2E, done);
}

// A device arrived: the port may be back, so it is tried at once.
void TF_Main::tmReconnectDeviceArrival(TObject*)
{
    // (While a packet is typed the notice waits in the queue: tmReconnect->Busy.)
    if (link_->Active() || Visible()) return;
    LastTryTick = env_.TickCount();
    Connect();
}

void TF_Main::trayCommClick(TObject*)
{
    Show();
}

void TF_Main::comInClose(TObject*)
{
    trayComm->SetIconIndex(0);
    switch (link_->CloseReason()) {
    case TDeviceLink::crDeviceFailure:
        // Until it opens again, shown or hidden: the tooltip agrees with the balloon.
        trayComm->SetHint(DisconnectedHint());
        Announce(portLoss_.Lost(env_.Profile.PortLabel(link_->DisplayName()), link_ == netIn));
        break;
    case TDeviceLink::crPortChange:
        // Nothing is connected until the new port has opened.
        trayComm->SetHint(DisconnectedHint());
        break;
    case TDeviceLink::crRequested: break;
    }
}

// A port chosen in the port box while connected has opened: the tray names it.
void TF_Main::pbInChange(TObject*)
{
    // A COM port chosen while a network device was in use takes its place.
    if (network_->PortChosen()) return;
    if (comIn->Opening()) {
        // It takes long: told as connecting, its outcome comes later.
        openOfChosenPort_ = true;
        ShowConnecting();
        return;
    }
    if (!comIn->Active()) return;
    trayComm->SetIconIndex(1);
    trayComm->SetHint(ConnectedHint());
}

// "SerWedge connected to COM3", "SerWedge Scale connected to COM3".
std::string TF_Main::ConnectedHint() const
{
    return env_.Profile.DisplayName() + " connected to " + link_->DisplayName();
}

std::string TF_Main::DisconnectedHint() const
{
    return env_.Profile.DisplayName() + " is disconnected";
}

void TF_Main::Announce(const std::string& text, TDetailLevel level)
{
    if (text.empty()) return;
    // The balloon first: it is shown even when the log line cannot be written.
    trayComm->ShowBalloon(env_.Profile.DisplayName(), text);
    logMain->LogMessage(level, text);
}

// --- actions ---------------------------------------------------------------------

void TF_Main::acConfigUpdate(TObject*)
{
    acConfig->SetEnabled(pbIn->ItemIndex() != -1);
}

void TF_Main::acConfigExecute(TObject*)
{
    link_->SetActive(false);
    comIn->ConfigDialog();
    network_->TakeLineSettings();
    Connect();
}

void TF_Main::acSaveConfigUpdate(TObject*)
{
    acSaveConfig->SetEnabled(pbIn->ItemIndex() != -1);
}

void TF_Main::acSaveConfigExecute(TObject*)
{
    SaveConfig();
}

void TF_Main::acLogExecute(TObject*)
{
    SetAutoSize(false);
    panLog->SetVisible(acLog->Checked());
    SetAutoSize(true);
    comIn->SetLog(acLog->Checked() ? logMain : nullptr);
    netIn->SetLog(acLog->Checked() ? logMain : nullptr);
}

void TF_Main::acCloseUpdate(TObject*)
{
    acClose->SetCaption(Visible() ? "Hide window" : "Close SerWedge");
}

void TF_Main::acCloseExecute(TObject*)
{
    Close();
}

void TF_Main::acConnectUpdate(TObject*)
{
    acConnect->SetEnabled(!link_->Active() && !link_->Opening());
}

void TF_Main::acConnectExecute(TObject*)
{
    Connect();
}

void TF_Main::acDisconnectUpdate(TObject*)
{
    acDisconnect->SetEnabled(link_->Active() || link_->Opening());
}

void TF_Main::acDisconnectExecute(TObject*)
{
    // Also gives up an open that has not finished.
    const bool opening = link_->Opening();
    link_->SetActive(false);
    if (opening) {
        showIfOpenFails_ = false;
        openOfChosenPort_ = false;
        ShowDisconnected();
    }
}

// The registry is read each time the tray menu opens, so the check mark
// follows changes made outside the program (another copy, the user).
void TF_Main::acAutoStartUpdate(TObject*)
{
    acAutoStart->SetChecked(
        TAutoStartSetting(env_.AutoStartKey, AutoStartProgramFile(env_.ProgramFile), env_.Profile)
            .StartsThisProgram());
}

// Runs after acAutoStartUpdate: Checked is the registry's state of a moment
// ago. A failure raises before Checked changes.
void TF_Main::acAutoStartExecute(TObject*)
{
    const TAutoStartSetting setting(env_.AutoStartKey, AutoStartProgramFile(env_.ProgramFile), env_.Profile);
    if (acAutoStart->Checked())
        setting.Disable();
    else
        setting.Enable();
    acAutoStart->SetChecked(!acAutoStart->Checked());
}

void TF_Main::acOptionsUpdate(TObject*)
{
    acOptions->SetEnabled(!options_);
}

void TF_Main::acOptionsExecute(TObject*)
{
    if (options_) return;
    // Received data waits while the window is open, as for the tray menu:
    // a packet typed now would go into the window's fields.
    TSerialPort::ReceiveHold hold(*link_);
    HoldDetectorTimer(true);
    TF_Options options(CurrentSettings());
    struct Open {
        TF_Main& main;
        Open(TF_Main& m, TF_Options& window) : main(m) { main.options_ = &window; }
        ~Open()
        {
            main.options_ = nullptr;
            main.HoldDetectorTimer(false);
        }
    } open(*this, options);
    options.OnAccept = [this](const TSettings& edited) { ApplyOptions(edited); };
    options.ShowModal({Handle()});
}

// --- settings ----------------------------------------------------------------------

void TF_Main::SaveConfig()
{
    comIn->SaveToRegistry(HKEY_CURRENT_USER, env_.Profile.SettingsKey(), "ComConfig");
    TSettingsStore(env_.Profile.SettingsKey()).Save(CurrentSettings());
}

void TF_Main::LoadConfig()
{
    // This also creates the key on a first start.
    comIn->LoadFromRegistry(HKEY_CURRENT_USER, env_.Profile.SettingsKey(), "ComConfig");

    const std::optional<TLoadedSettings> loaded = TSettingsStore(env_.Profile.SettingsKey()).Load();
    if (!loaded) return;
    // Each bad value is reported once; start-up goes on with the rest.
    for (const std::string& problem : loaded->Problems) HandleException(Exception(problem));
    // Values set by hand that cannot be used are told without a box.
    for (const std::string& notice : loaded->Notices) Announce(notice);
    network_->Load(loaded->Settings.NetworkPort);
    try {
        SetSettings(loaded->Settings);
    } catch (const std::exception&) {
        // Reported above; the stored text stays in the field, and no
        // packet waits for the design marker.
        dpPacket->DataPackets().Items(0)->PacketEnd.clear();
    }
    // A shaping that cannot be used is told once, without a box: packets
    // are logged as ignored until the value is mended.
    shaping_ = TPacketShaping(settings_, loaded->ShapingProblems);
    for (const TShapingProblem& problem : shaping_.Problems()) Announce(problem.Message);
    // An end key that cannot be typed is told too; each packet goes
    // without it, and its box follows the packet.
    if (const auto problem = KeyStringSettingProblem("End key", settings_.EndKeys)) Announce(*problem);
}

void TF_Main::ApplyOptions(const TSettings& options)
{
    TSettingsStore(env_.Profile.SettingsKey()).SaveOptions(options);
    settings_ = WithOptionsOf(settings_, options);
    shaping_ = TPacketShaping(settings_);
    ApplyEncoding();
}

void TF_Main::ApplyEncoding()
{
    const TEncodingSetting encoding = EncodingFromSetting(*env_.CodePages, settings_.Encoding);
    UseDeviceEncoding(encoding.Encoding);
    Announce(encoding.Report);
}

void TF_Main::UseDeviceEncoding(const TCodePageEncoding& encoding)
{
    encoding_ = encoding;
    leadBytes_ = DeviceLeadBytes(*env_.CodePages, encoding_);
    dpPacket->SetLeadBytes(leadBytes_);
}

TSettings TF_Main::CurrentSettings() const
{
    TSettings settings = settings_;
    settings.EndMarker = edEOP_in->Text();
    settings.EndKeys = cbxEOP_out->Text();
    settings.NetworkPort = network_->Setting();
    return settings;
}

void TF_Main::SetSettings(const TSettings& settings)
{
    settings_ = settings;
    shaping_ = TPacketShaping(settings_);
    ApplyEncoding();
    cbxEOP_out->SetText(settings.EndKeys);
    cbxEOP_outChange(cbxEOP_out);
    try {
        edEOP_in->SetText(settings.EndMarker);
    } catch (const std::exception&) {
        // The change handling failed to convert; raised once, below.
    }
    ApplyEndMarker();
}

void TF_Main::ApplyEndMarker()
{
    TDataPacket* packet = dpPacket->DataPackets().Items(0);
    const std::string bytes = EndMarkerFromHex(edEOP_in->Text());
    packet->PacketEnd = bytes;
}

void TF_Main::edEOP_inKeyPress(TObject*, char& Key)
{
    FilterEndMarkerKey(Key);
}

void TF_Main::edEOP_inChange(TObject*)
{
    ApplyEndMarker();
}

// Told as it is typed, before it is saved or a packet needs it.
void TF_Main::cbxEOP_outChange(TObject*)
{
    ShowFieldMessage(*this, *Panel1, *lblEOP_outError, kPanelHeight,
                     KeyStringSettingProblem("End key", cbxEOP_out->Text()));
}

// --- packet delivery -------------------------------------------------------------

void TF_Main::dpPacketDataPacket(TObject*, TDataPacket* Packet)
{
    const TShapedPacket shaped = shaping_.Shape(Packet->PacketData(), CurrentSettings().EndKeys, leadBytes_);
    switch (shaped.Outcome) {
    case TPacketOutcome::Empty: logMain->LogMessage(dlDebug, "(empty string not sent)"); return;
    case TPacketOutcome::Ignored: logMain->LogMessage(dlDebug, "Ignored: " + shaped.Packet); return;
    case TPacketOutcome::Typed: break;
    }
    // The close command came while an earlier packet of this block was
    // typed: nothing more is typed before the port closes.
    if (CloseRequested()) return;
    // The packet was cut and shaped on bytes; what its bytes say depends on
    // the device's encoding. The log shows the bytes as they came.
    const TReadPacket read = ReadShapedPacket(shaped, *env_.CodePages, encoding_);
    if (read.NothingValid()) {
        // Nothing of the device's text could be read: nothing is typed, not
        // even the end key, as for a packet of blanks.
        logMain->LogMessage(dlDebug,
                            SentLogLine(shaped.Packet, 0, read.InvalidBytes, encoding_.NotValidText()));
        return;
    }
    // Asked before typing, about the window that gets the keys; told after,
    // so that a log that cannot be written costs no keys. Told also when the
    // typing failed: the keys may not have arrived, the more reason to know.
    void* const elevated = elevatedCheck_->WindowToReport();
    const auto tellElevated = [this, elevated] {
        if (!elevated) return;
        Announce(kElevatedTargetMessage, dlDebug);
        elevatedCheck_->Reported(elevated);
    };
    size_t controlsNotTyped = 0;
    try {
        controlsNotTyped = TypePacket(shaped, read);
    } catch (...) {
        try {
            tellElevated();
        } catch (...) {
            // The typing's own failure is the one to report.
        }
        throw;
    }
    tellElevated();
    logMain->LogMessage(dlDebug, SentLogLine(shaped.SentText() + shaped.BadEndKeys, controlsNotTyped,
                                             read.InvalidBytes, encoding_.NotValidText()));
}

bool TF_Main::CloseRequested() const
{
    if (Application->Terminated()) return true;
    MSG msg;
    if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return true;
    // Closing the visible window only hides it.
    return !Visible() && PeekMessageA(&msg, Handle(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE);
}

size_t TF_Main::TypePacket(const TShapedPacket& shaped, const TReadPacket& read)
{
    // One packet at a time (see the header): received data waits, the tray
    // icon's mouse messages wait, and what handlers of sent messages would
    // start waits for the end of the packet.
    TSerialPort::ReceiveHold hold(*link_);
    TTrayIcon::MouseHold trayHold(*trayComm);
    struct Typing {
        bool& flag;
        const bool before;
        explicit Typing(bool& f) : flag(f), before(f) { flag = true; }
        ~Typing() { flag = before; }
    } typing(typing_);
    // No other instance types until this packet, its end key and its pauses
    // are done; while we wait for our turn, the same holds as while typing.
    const TTypingLock::Held turn = typingLock_->Hold();
    // A box opened now would take the foreground while the keys already
    // sent are still on their way, and catch them: the interpreter's boxes
    // wait until the keys have arrived.
    const TTypingPlatform system = InstalledTypingPlatform();
    TBoxRedirect boxes([this](const std::string& boxText, const std::string& caption) {
        PostBox([boxText, caption] { InstalledTypingPlatform().Boxes.MessageBoxA(boxText, caption); });
    });
    const TTypingPlatform platform(system.Keyboard, system.Pump, boxes);
    // Also when the typing fails: the keys sent so far count.
    struct KeysSent {
        TPendingBoxes& boxes;
        ~KeysSent() { boxes.KeysInjected(); }
    } keysSent{*pendingBoxes_};
    // The parts in order (the Prefix, the packet's text and the key strings
    // of its translated bytes, the end key), as one unit (packet_typing.h).
    std::vector<TPacketPart> parts;
    for (const TReadPart& part : read.Parts) parts.push_back({part.IsKeyString, part.Text});
    size_t controlsNotTyped = shaped.ControlsNotTyped + read.ControlsNotTyped;
    try {
        controlsNotTyped += TypePacketParts(platform, parts, settings_.KeyDelay);
    } catch (const ETypingStopped& stopped) {
        // Told as a failed packet is; the log keeps what was not typed.
        logMain->LogMessage(dlDebug, TypingStoppedLogLine(stopped));
        throw;
    }
    // An end key that cannot be typed (told at start) is read on its own
    // after the packet: the interpreter's box, or its error, tells why.
    if (!shaped.BadEndKeys.empty()) {
        if (settings_.KeyDelay > 0) platform.Pump.Pause(settings_.KeyDelay);
        SendKeys(platform, AnsiText(*env_.CodePages, shaped.BadEndKeys), true, settings_.KeyDelay);
    }
    return controlsNotTyped;
}

void TF_Main::dpPacketTimeout(TObject*)
{
    logMain->LogMessage(dlDebug, "Timeout");
}

void TF_Main::dpPacketFatalError(TObject*, uint32_t, uint32_t, const std::string& ErrorMsg, bool&)
{
    logMain->LogMessage(dlDebug, "FATAL: " + ErrorMsg);
}

void TF_Main::logMainWriteError(TObject*, const std::string& Message)
{
    // Not a failure of the packet being typed: it is told once, beside the
    // log lines, which go on to the log view and the debugger output.
    Announce(Message);
}

// --- boxes of the typing path ------------------------------------------------------

void TF_Main::UseLink(TDeviceLink* link)
{
    if (link == link_) return;
    link_->SetActive(false);
    link_->OnClose = nullptr;
    link_->OnOpenDone = nullptr;
    link_->OnNotice = nullptr;
    link_->SetDataProcessor(nullptr);
    link->ErrorBox = link_->ErrorBox;
    link_ = link;
    link_->OnClose = [this](TObject* s) { comInClose(s); };
    link_->OnOpenDone = [this](TObject* s) { comInOpenDone(s); };
    link_->OnNotice = [this](TObject*, const std::string& text) { logMain->LogMessage(dlSimple, text); };
    link_->SetDataProcessor(dpPacket);
    tmReconnect->SetLink(link_);
}

void TF_Main::CreatePendingBoxes()
{
    pendingBoxes_ = std::make_unique<TPendingBoxes>();
    pendingBoxes_->OnBusyChanged = [this](bool busy) {
        if (busy)
            boxHold_.emplace(*link_);
        else
            boxHold_.reset();
    };
    pendingBoxes_->OnShowingChanged = [this](bool showing) {
        // A timeout packet typed now would go into the open box.
        HoldDetectorTimer(showing);
    };

    // The "Application Error" box of a packet whose handling failed.
    const TSerialErrorBox show = env_.SerialErrorBox ? env_.SerialErrorBox : comIn->ErrorBox;
    comIn->ErrorBox = [this, show](const std::string& text, const std::string& caption) {
        if (show) PostBox([show, text, caption] { show(text, caption); });
    };
}

void TF_Main::CreateTypingLock()
{
    typingLock_ = std::make_unique<TTypingLock>();
    typingLock_->OnAbandoned = [this] {
        // The instance that died may have left a modifier down in the
        // middle of a packet: let it go before our keys.
        const TTypingPlatform platform = InstalledTypingPlatform();
        TKeyInjector keys(platform, true);
        for (const uint8_t vk : {kVkShift, kVkControl, kVkMenu}) keys.ReleaseKey(vk);
        logMain->LogMessage(dlDebug, "Typing lock taken over from an instance that ended while typing");
    };
}

void TF_Main::HoldDetectorTimer(bool hold)
{
    TProcessorTimer& timer = dpPacket->Timer();
    if (hold) {
        if (timerHolds_++ > 0) return;
        timerStoppedByHold_ = timer.Enabled();
        if (timerStoppedByHold_) timer.SetEnabled(false);
    } else if (timerHolds_ > 0 && --timerHolds_ == 0 && timerStoppedByHold_) {
        timerStoppedByHold_ = false;
        // It counts its time again from now.
        if (!timer.Enabled()) timer.SetEnabled(true);
    }
}

void TF_Main::PostBox(std::function<void()> show)
{
    pendingBoxes_->Post([show = std::move(show)] {
        // After the close command the loop is ending: a box would only flash.
        if (!Application->Terminated()) show();
    });
}
