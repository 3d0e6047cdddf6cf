// The main window's settings: loaded at start, saved by "Save current
// settings" and by the Options window, shown in the fields and put in force
// through the delivery.

#include <windows.h>

#include "app/windows/UF_Main_layout_win.h"
#include "app/windows/UF_Main_win.h"
#include "app/windows/policy_fields_win.h"
#include "app/windows/policy_marks_win.h"
#include "app/requests/device_requests_win.h"
#include "app/settings/end_marker.h"
#include "app/windows/field_message_win.h"
#include "app/settings/settings_store_win.h"
#include "components/core/exception_handler.h"
#include "components/core/sysutils.h"

using namespace main_window_layout;

// --- settings ----------------------------------------------------------------------

void TF_Main::SaveConfig()
{
    const TSettingsStore store(env_.Profile.SettingsKey());
    if (!PolicySets(store.EnforcedNames(), "ComConfig"))
        comIn->SaveToRegistry(HKEY_CURRENT_USER, env_.Profile.SettingsKey(), "ComConfig");
    store.Save(CurrentSettings(), saved_);
    saved_ = CurrentSettings();
}

void TF_Main::LoadConfig()
{
    // This also creates the key on a first start.
    comIn->LoadFromRegistry(HKEY_CURRENT_USER, env_.Profile.SettingsKey(), "ComConfig");

    const TSettingsStore store(env_.Profile.SettingsKey());
    if (const auto record = store.PolicyComConfig()) comIn->ApplyConfigRecord(*record);
    // What the fields show from here on counts as saved, whatever ends
    // the load.
    struct Shown {
        TF_Main& main;
        ~Shown() { main.saved_ = main.CurrentSettings(); }
    } shown{*this};
    const std::optional<TLoadedSettings> loaded = store.Load();
    if (!loaded) return;
    enforced_ = loaded->Enforced;
    MarkMainWindowPolicies(*this, enforced_);
    // Each bad value is reported once; start-up goes on with the rest.
    for (const std::string& problem : loaded->Problems) HandleException(Exception(problem));
    // Values set by hand that cannot be used are told without a box.
    for (const std::string& notice : loaded->Notices) Announce(notice);
    network_->Load(loaded->Settings.NetworkPort);
    try {
        SetSettings(loaded->Settings, loaded->ShapingProblems);
    } catch (const std::exception&) {
        // Reported above; the stored text stays in the field, and no
        // packet waits for the design marker.
        dpPacket->DataPackets().Items(0)->PacketEnd.clear();
    }
    // A shaping or an end key that cannot be used is told once, without a
    // box.
    delivery_->TellProblems();
    requests_->Configure(delivery_->Settings(), true);
}

void TF_Main::ApplyOptions(const TSettings& options)
{
    // The Options window showed the settings in force.
    TSettingsStore(env_.Profile.SettingsKey()).SaveOptions(options, delivery_->Settings());
    delivery_->Configure(WithOptionsOf(delivery_->Settings(), options));
    requests_->Configure(delivery_->Settings(), false);
}

TSettings TF_Main::CurrentSettings() const
{
    TSettings settings = delivery_->Settings();
    settings.EndMarker = edEOP_in->Text();
    settings.EndKeys = cbxEOP_out->Text();
    settings.NetworkPort = network_->Setting();
    return settings;
}

void TF_Main::SetSettings(const TSettings& settings, const std::vector<std::string>& unreadable)
{
    delivery_->Configure(settings, unreadable);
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

// In force for the next packet; told as it is typed, before it is saved or
// a packet needs it.
void TF_Main::cbxEOP_outChange(TObject*)
{
    delivery_->SetEndKeys(cbxEOP_out->Text());
    ShowFieldMessage(*this, *Panel1, *lblEOP_outError, kPanelHeight,
                     KeyStringSettingProblem("End key", cbxEOP_out->Text()));
}
