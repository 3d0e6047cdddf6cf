// The main window (Windows only): its wiring, start-up, the tray's balloon
// and the hand-over of packets to the delivery. Its design, its actions,
// its settings and its connection side have sources of their own
// (UF_Main_design_win.cpp, UF_Main_actions_win.cpp, UF_Main_settings_win.cpp,
// UF_Main_link_win.cpp).

#include "app/windows/UF_Main_win.h"

#include <windows.h>

#include <dbt.h>

#include <utility>

#include "app/windows/UF_Main_layout_win.h"
#include "app/autostart/auto_start_win.h"
#include "app/requests/device_requests_win.h"
#include "app/delivery/delivery_seat_win.h"
#include "app/link/reconnect_rule.h"
#include "app/delivery/window_integrity_win.h"
#include "base/file_version.h"
#include "base/program_file.h"
#include "base/temp_path.h"
#include "components/core/exception_handler.h"
#include "components/core/sysutils.h"

TF_Main* F_Main = nullptr;

using namespace main_window_layout;

namespace {

std::string ExtractFileName(const std::string& path)
{
    const size_t sep = path.find_last_of("\\/:");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

} // namespace

TF_Main::TF_Main(TComponent* owner, TF_MainEnvironment environment)
    : TForm(owner), env_(std::move(environment))
{
    if (!env_.TickCount) env_.TickCount = [] { return static_cast<uint32_t>(GetTickCount()); };
    if (!env_.PortNames) env_.PortNames = SystemSerialPortNames;
    if (env_.ProgramFile.empty()) env_.ProgramFile = ProgramFileName();
    if (env_.AutoStartKey.empty()) env_.AutoStartKey = kAutoStartRunKey;
    if (env_.MachineAutoStartKey.empty()) env_.MachineAutoStartKey = kAutoStartRunKey;
    if (!env_.Integrity) env_.Integrity = MakeWindowsIntegrity();
    if (!env_.CodePages) env_.CodePages = DefaultCodePages();
    F_Main = this;
    CreateComponents();
    CreateDelivery();
    WireEvents();
    requests_ = std::make_unique<TDeviceRequests>(this, *link_, *popTray, popTray->Count() - 3, *alMain,
                                                  [this](const std::string& text, bool balloon) {
                                                      if (balloon)
                                                          Announce(text);
                                                      else
                                                          logMain->LogMessage(dlSimple, text);
                                                  });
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
    requests_.reset();
    menuHold_.reset();
    delivery_.reset(); // boxes not shown yet are dropped with the window
    // Lines written while the components go (the port's last ones) may
    // still find the file unwritable; the tray is no longer there to tell.
    if (logMain) logMain->OnWriteError = [](TObject*, const std::string&) {};
    DestroyComponents();
    if (F_Main == this) F_Main = nullptr;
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
    dpPacket->OnBufferFull = [this](TObject*, TDataPacket*, int32_t count) { delivery_->Dropped(count); };
    dpPacket->OnFatalError = [this](TObject* s, uint32_t code, uint32_t detail, const std::string& msg,
                                    bool& raise) { dpPacketFatalError(s, code, detail, msg, raise); };
    trayComm->OnClick = [this](TObject* s) { trayCommClick(s); };
    // With the menu open, its modal loop handles posted messages: a packet
    // started there would type into the menu (on Windows it has the
    // keyboard, and letters pick its items).
    popTray->OnPopup = [this](TObject*) { menuHold_ = delivery_->Hold(); };
    popTray->OnClosed = [this](TObject*) { menuHold_.reset(); };
    logMain->OnWriteError = [this](TObject* s, const std::string& m) { logMainWriteError(s, m); };
    appD2E->OnIdle = [this](TObject* s, bool& done) { appD2EIdle(s, done); };
    tmReconnect->Wait = [this] {
        return ReconnectWait(LastTryTick, env_.TickCount(), env_.ReconnectIntervalMs);
    };
    tmReconnect->OnTimer = [this](TObject* s) { tmReconnectTimer(s); };
    tmReconnect->OnDeviceArrival = [this](TObject* s) { tmReconnectDeviceArrival(s); };
    // Device notices wait while a packet is typed; the port box follows them.
    tmReconnect->Busy = [this] { return delivery_->Typing(); };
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

void TF_Main::Announce(const std::string& text, TDetailLevel level)
{
    if (text.empty()) return;
    // The balloon first: it is shown even when the log line cannot be written.
    trayComm->ShowBalloon(env_.Profile.DisplayName(), text);
    logMain->LogMessage(level, text);
}

// --- packet delivery -------------------------------------------------------------

void TF_Main::dpPacketDataPacket(TObject*, TDataPacket* Packet)
{
    // The end key field's text can change without a notice (a text set
    // from outside the window): the packet goes with the end key it shows.
    delivery_->SetEndKeys(cbxEOP_out->Text());
    // The packet answers the last request; requests wait until it is typed.
    const TDeviceRequests::TAnswer answer(*requests_);
    uint32_t arrival = 0;
    if (!link_->ReceivedTick(arrival)) arrival = env_.TickCount();
    delivery_->SetSource(env_.Profile.Name(), link_->DisplayName());
    delivery_->Deliver(Packet->PacketData(), arrival);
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


// --- the delivery ------------------------------------------------------------------

void TF_Main::CreateDelivery()
{
    deliverySeat_ = std::make_unique<TWindowDeliverySeat>(
        *this, *link_, *trayComm,
        [this](const std::string& text, TDetailLevel level) { Announce(text, level); });
    delivery_ = std::make_unique<TPacketDelivery>(*deliverySeat_, *logMain, *env_.CodePages, *env_.Integrity,
                                                  *dpPacket);
    // Packets that wait for the right window or desktop go once it is there.
    deliverySeat_->OnPlaceChanged = [this] { delivery_->Resume(); };
    deliverySeat_->OnWaiting = [this](const std::string& why) {
        if (requests_) requests_->SetDataWaiting(!why.empty());
        trayComm->SetHint(!why.empty() ? why : link_->Active() ? ConnectedHint() : DisconnectedHint());
    };
    // The "Application Error" box of a packet whose handling failed waits
    // for the keys before it, as the typing path's own boxes do.
    const TSerialErrorBox show = env_.SerialErrorBox ? env_.SerialErrorBox : link_->ErrorBox;
    link_->ErrorBox = [this, show](const std::string& text, const std::string& caption) {
        if (show) delivery_->PostBox([show, text, caption] { show(text, caption); });
    };
}
