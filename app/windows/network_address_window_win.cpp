// The network device's address window (Windows only).

#include "app/windows/network_address_window_win.h"

#include <windows.h>

#include "app/windows/form_builders_win.h"
#include "app/windows/modal_window_win.h"

namespace {

constexpr int kClientWidth = 400;
constexpr int kClientHeight = 138;
constexpr int kLeft = 8;
constexpr int kWidth = kClientWidth - 2 * kLeft;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

} // namespace

TF_NetworkAddress::TF_NetworkAddress(const std::string& address, TComponent* owner) : TForm(owner)
{
    SetCaption("Network device");
    SetClientWidth(kClientWidth);
    SetClientHeight(kClientHeight);

    lblAddress = MakeLabel(this, this, "Address of the device server", kLeft, 8);
    edAddress = MakeEdit(this, this, kLeft, 26, kWidth);
    edAddress->SetText(address);
    lblAddressHint =
        MakeLabel(this, this, "host:port or tcp://host:port (raw), rfc2217://host:port", kLeft, 52);
    lblAddressError = MakeMessageLabel(this, this, kLeft, 70, kWidth, 30);

    btnOK = new TButton(this, this);
    btnOK->SetCaption("OK");
    btnOK->SetBounds(kClientWidth - 2 * kButtonWidth - 2 * kLeft + 2, 106, kButtonWidth, kButtonHeight);
    btnOK->SetDefault(true);
    btnCancel = new TButton(this, this);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetBounds(kClientWidth - kButtonWidth - kLeft, 106, kButtonWidth, kButtonHeight);
    btnCancel->SetCancel(true);

    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    SetLeft(area.left + (area.right - area.left - kClientWidth) / 2);
    SetTop(area.top + (area.bottom - area.top - kClientHeight) / 2);

    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    edAddress->OnChange = [this](TObject* s) { edAddressChange(s); };
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
    DoCreate();
}

// A reason shown earlier goes once the text changes: it no longer applies.
void TF_NetworkAddress::edAddressChange(TObject*)
{
    lblAddressError->SetCaption("");
}

void TF_NetworkAddress::btnOKClick(TObject*)
{
    const TNetAddressResult result = ParseNetAddress(edAddress->Text());
    if (!result.Ok) {
        lblAddressError->SetCaption(result.Error);
        edAddress->SetFocus();
        return;
    }
    address_ = result.Address;
    outcome_ = TOutcome::Accepted;
    Hide();
}

void TF_NetworkAddress::btnCancelClick(TObject*)
{
    outcome_ = TOutcome::Cancelled;
    Hide();
}

void TF_NetworkAddress::FormClose(TObject*, TCloseAction& Action)
{
    if (outcome_ == TOutcome::Open) outcome_ = TOutcome::Cancelled;
    Action = caHide;
}

std::optional<TNetAddress> TF_NetworkAddress::ShowModal(const std::vector<HWND>& disable)
{
    outcome_ = TOutcome::Open;
    RunModal(*this, disable, *edAddress, [this] { return outcome_ != TOutcome::Open; });
    if (outcome_ != TOutcome::Accepted) return std::nullopt;
    return address_;
}
