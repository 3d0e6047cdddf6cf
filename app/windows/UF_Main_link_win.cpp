// The main window's connection side: opening the link off the main thread,
// the tray's picture and tooltip for each state of the link, the loss and
// return notices, the reconnection's turns (idle, timer, device arrival),
// and the switch between the serial port and a network device.

#include "app/windows/UF_Main_win.h"

#include <windows.h>

#include <utility>

#include "app/windows/UF_Main_layout_win.h"
#include "app/windows/network_device_win.h"
#include "app/delivery/delivery_seat_win.h"
#include "app/requests/device_requests_win.h"
#include "components/core/exception_handler.h"
#include "components/core/sysutils.h"

using namespace main_window_layout;

namespace {

// "…" in the ANSI code page, where it has one.
std::string AnsiEllipsis()
{
    const wchar_t ellipsis = 0x2026;
    char out[8];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, &ellipsis, 1, out, sizeof out, nullptr, &usedDefault);
    return n > 0 && !usedDefault ? std::string(out, static_cast<size_t>(n)) : std::string("...");
}

} // namespace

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
    // Nothing polled while the open was pending: the next try is due now.
    tmReconnect->Update();
    ShowDisconnected();
    if (showWindow) Show();
    // As when the chosen port fails at once: the error box.
    if (chosen) HandleException(Exception(link_->OpenError()));
}

void TF_Main::FormClose(TObject*, TCloseAction& Action)
{
    if (delivery_->Typing()) {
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
    if (deliverySeat_) deliverySeat_->SetLink(*link_);
    if (requests_) requests_->SetLink(*link_);
}
