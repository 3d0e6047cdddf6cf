// The main window's network device (Windows only).

#include "app/windows/network_device_win.h"

#include <windows.h>

#include "app/windows/network_address_window_win.h"
#include "components/net/com_line_settings.h"

namespace {

// "Network device…", the ellipsis in the ANSI code page where it has one.
std::string NetworkDeviceItem()
{
    const wchar_t ellipsis = 0x2026;
    char out[8];
    BOOL usedDefault = FALSE;
    // The input length is given as 1, so no terminating zero is written and the string has to be
    // built from the returned count. usedDefault is set when the code page has no ellipsis and a
    // substitute character was written; three dots are used then.
    const int n = WideCharToMultiByte(CP_ACP, 0, &ellipsis, 1, out, sizeof out, nullptr, &usedDefault);
    return "Network device" +
           (n > 0 && !usedDefault ? std::string(out, static_cast<size_t>(n)) : std::string("..."));
}

} // namespace

TNetworkDevice::TNetworkDevice(TComponent* owner, TSerialPort& com, TPortBox& box, THooks hooks)
    : com_(com), box_(box), hooks_(std::move(hooks))
{
    // The port belongs to owner and is not deleted here. Its handler and the box's capture this
    // object, so it must live as long as either can call them.
    net_ = new TNetworkPort(owner);
    net_->OnComPortRefused = [this](TObject*) {
        if (hooks_.Announce) hooks_.Announce(notices_.LineSettingsRefused(net_->DisplayName()));
    };
    box_.OnChooseExtra = [this](int index) { ChooseExtra(index); };
    // Needs net_, so it runs after the port is made.
    TakeLineSettings();
    ShowInBox();
}

std::string TNetworkDevice::Setting() const
{
    return inUse_ ? net_->Address().Text() : std::string();
}

void TNetworkDevice::Load(const std::string& text)
{
    TakeLineSettings();
    const TNetAddressResult address = ParseNetAddress(text);
    // Empty text and text that does not parse both end at the COM port; the network port then
    // keeps its earlier address.
    inUse_ = !text.empty() && address.Ok;
    if (inUse_) net_->SetAddress(address.Address);
    // The cast gives both branches one pointer type, as neither port class converts to the other.
    hooks_.SwitchLink(inUse_ ? static_cast<TDeviceLink*>(net_) : &com_);
    ShowInBox();
}

void TNetworkDevice::TakeLineSettings()
{
    net_->LineSettings = ComLineSettingsFromRecord(com_.ConfigRecord());
}

void TNetworkDevice::OpenFailed()
{
    // Only a refusal is told here; other failures of the network link, and every failure of the
    // COM port, return without a word.
    if (!inUse_ || !net_->OpenRefused() || !hooks_.Announce) return;
    hooks_.Announce(notices_.Refused(net_->DisplayName(), net_->OpenRefusalWords()));
}

void TNetworkDevice::Opened()
{
    if (inUse_) notices_.Opened(net_->DisplayName());
}

bool TNetworkDevice::PortChosen()
{
    if (!inUse_) return false;
    // Read before the link is closed, since closing would lose the answer. A connection still
    // being made counts as open.
    const bool wasOpen = net_->Active() || net_->Opening();
    inUse_ = false;
    net_->SetActive(false);
    hooks_.SwitchLink(&com_);
    ShowInBox();
    if (wasOpen) hooks_.Connect();
    return true;
}

void TNetworkDevice::ChooseExtra(int index)
{
    // While in use, the first entry is the device itself: nothing changes.
    if (inUse_ && index == 0) return;
    // Received data waits while the window is open: a packet typed now
    // would go into its field.
    TDeviceLink::ReceiveHold hold(*hooks_.Link());
    // Changing the device in use starts from its present address; otherwise the field starts
    // empty.
    TF_NetworkAddress window(inUse_ ? net_->Address().Text() : std::string());
    // Without an Owner hook the list holds a null handle, which RunModal skips.
    const std::optional<TNetAddress> address = window.ShowModal({hooks_.Owner ? hooks_.Owner() : nullptr});
    if (address) Use(*address);
}

void TNetworkDevice::Use(const TNetAddress& address)
{
    // The link in use may be net_ itself, when only its address changes. It is therefore closed
    // before SetAddress, and its state is noted before that, so that the new address is connected
    // only if the old link was open or opening.
    TDeviceLink* const before = hooks_.Link();
    const bool wasOpen = before->Active() || before->Opening();
    before->SetActive(false);
    net_->SetAddress(address);
    inUse_ = true;
    hooks_.SwitchLink(net_);
    ShowInBox();
    if (wasOpen) hooks_.Connect();
}

void TNetworkDevice::ShowInBox()
{
    // ChooseExtra relies on this order: while the device is in use, entry 0 is the device and
    // entry 1 asks for an address; otherwise entry 0 asks.
    if (inUse_)
        box_.SetExtras({net_->DisplayName(), NetworkDeviceItem()}, 0);
    else
        box_.SetExtras({NetworkDeviceItem()}, -1);
}
