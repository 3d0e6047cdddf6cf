// The network device's address window (Windows only).

#include "app/windows/network_address_window_win.h"

#include <windows.h>

#include "app/windows/form_builders_win.h"

namespace {

constexpr int kClientWidth = 400;
constexpr int kClientHeight = 138;
constexpr int kLeft = 8;
// The field and its message span the client area between equal margins: 400 - 2 * 8 = 384.
constexpr int kWidth = kClientWidth - 2 * kLeft;

} // namespace

TF_NetworkAddress::TF_NetworkAddress(const std::string& address, TComponent* owner) : TAnsweredForm(owner)
{
    SetCaption("Network device");
    SetClientWidth(kClientWidth);
    SetClientHeight(kClientHeight);

    // The tops are fixed by hand and depend on each other: the field takes 26 to 47, the hint
    // starts at 52, the message takes 70 to 100 and the buttons 106 to 131 of the 138 pixels.
    lblAddress = MakeLabel(this, this, "Address of the device server", kLeft, 8);
    edAddress = MakeEdit(this, this, kLeft, 26, kWidth);
    edAddress->SetText(address);
    lblAddressHint =
        MakeLabel(this, this, "host:port or tcp://host:port (raw), rfc2217://host:port", kLeft, 52);
    lblAddressError = MakeMessageLabel(this, this, kLeft, 70, kWidth, 30);

    MakeAnswerButtons(this, this, kClientWidth, kLeft, 106, btnOK, btnCancel);
    CenterOnWorkArea(*this, kClientWidth, kClientHeight);

    // Connected after the initial text is set, so filling the field does not run the handler.
    edAddress->OnChange = [this](TObject* s) { edAddressChange(s); };
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
    btnCancel->OnClick = [this](TObject*) { Cancel(); };
    DoCreate();
}

// A reason shown earlier goes once the text changes: it no longer applies.
void TF_NetworkAddress::edAddressChange(TObject*)
{
    lblAddressError->SetCaption("");
}

void TF_NetworkAddress::btnOKClick(TObject*)
{
    // A failed parse returns without calling Accept, so the outcome stays open and the modal loop
    // goes on with the focus back in the field.
    const TNetAddressResult result = ParseNetAddress(edAddress->Text());
    if (!result.Ok) {
        lblAddressError->SetCaption(result.Error);
        edAddress->SetFocus();
        return;
    }
    // Stored before Accept, because ShowModal returns this member once the loop has ended.
    address_ = result.Address;
    Accept();
}

std::optional<TNetAddress> TF_NetworkAddress::ShowModal(const std::vector<HWND>& disable)
{
    // On Cancel the function returns before address_ is looked at, so an address from an earlier
    // run is not handed out again.
    if (!RunAnswered(disable, *edAddress)) return std::nullopt;
    return address_;
}
