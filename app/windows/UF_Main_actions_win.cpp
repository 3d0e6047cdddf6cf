// The main window's actions: the toolbar's buttons and the tray menu's
// items, each enabled and captioned by its update handler.

#include "app/windows/UF_Main_win.h"
#include "app/windows/line_settings_window_win.h"
#include "app/windows/policy_fields_win.h"
#include "app/windows/policy_marks_win.h"
#include "app/windows/UF_Options_win.h"
#include "app/autostart/auto_start_win.h"

// --- actions ---------------------------------------------------------------------

void TF_Main::acConfigUpdate(TObject*)
{
    acConfig->SetEnabled(pbIn->ItemIndex() != -1 && !PolicySets(enforced_, "ComConfig"));
}

void TF_Main::acConfigExecute(TObject*)
{
    link_->SetActive(false);
    if (network_->InUse()) {
        // The system's dialog needs the COM port to exist on this PC; a
        // network device's line settings are edited in our own window.
        TF_LineSettings window(netIn->DisplayName(), comIn->LineSettings());
        if (const auto chosen = window.ShowModal({Handle()})) comIn->SetLineSettings(*chosen);
    } else {
        comIn->ConfigDialog();
    }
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
// When the installation starts the program for every user, the per-user
// value is beside the point: the item shows so, and cannot be changed.
void TF_Main::acAutoStartUpdate(TObject*)
{
    const std::string program = AutoStartProgramFile(env_.ProgramFile);
    const bool machine =
        TAutoStartSetting(env_.MachineAutoStartKey, program, env_.Profile, HKEY_LOCAL_MACHINE)
            .StartsThisProgram();
    acAutoStart->SetCaption(machine ? kMachineAutoStartCaption : kAutoStartCaption);
    acAutoStart->SetEnabled(!machine);
    acAutoStart->SetChecked(machine ||
                            TAutoStartSetting(env_.AutoStartKey, program, env_.Profile).StartsThisProgram());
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
    const TDeliveryHoldPtr hold = delivery_->Hold();
    TF_Options options(CurrentSettings());
    MarkOptionsPolicies(options, enforced_);
    struct Open {
        TF_Main& main;
        Open(TF_Main& m, TF_Options& window) : main(m) { main.options_ = &window; }
        ~Open() { main.options_ = nullptr; }
    } open(*this, options);
    options.OnAccept = [this](const TSettings& edited) { ApplyOptions(edited); };
    options.ShowModal({Handle()});
}
