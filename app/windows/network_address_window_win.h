#pragma once
// The window that asks for a network device's address ("Network
// device..." in the main window's port box): host:port or tcp://host:port
// for raw TCP, rfc2217://host:port for a server that also takes the line
// settings. OK with an address that cannot be read keeps the window open
// and shows why beside the field; Cancel, Esc and the close box leave
// everything as it was.
//
// Windows only; everything runs on the main thread.

#include <optional>
#include <string>
#include <vector>

#include "app/windows/modal_window_win.h"
#include "components/forms/button_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/label_win.h"
#include "components/net/net_address.h"

class TF_NetworkAddress : public TAnsweredForm {
public:
    // The window, hidden, with the field showing address.
    explicit TF_NetworkAddress(const std::string& address, TComponent* owner = nullptr);
    const char* ClassName() const override { return "TF_NetworkAddress"; }

    // Shows the window and handles the application's messages until it is
    // closed; the address when it was closed with OK. The windows given
    // are disabled meanwhile.
    std::optional<TNetAddress> ShowModal(const std::vector<HWND>& disable = {});

    TLabel* lblAddress = nullptr;
    TEdit* edAddress = nullptr;
    TLabel* lblAddressHint = nullptr;
    TLabel* lblAddressError = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    void edAddressChange(TObject* Sender);
    void btnOKClick(TObject* Sender);

private:
    TNetAddress address_;
};
