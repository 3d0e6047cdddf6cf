#pragma once
// The window that edits a device's line settings when the system has no
// dialog for it (a network device: its COM port need not exist on this PC):
// bits per second, data bits, parity, stop bits and flow control, as the
// system's port settings page shows them. The caption names the device. OK
// takes the settings shown; Cancel, Esc and the close box leave everything
// as it was.
//
// Windows only; everything runs on the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/modal_window_win.h"
#include "components/forms/button_win.h"
#include "components/forms/combo_box_win.h"
#include "components/forms/label_win.h"
#include "components/serial/serial_port_win.h"

class TF_LineSettings : public TAnsweredForm {
public:
    // The window, hidden, captioned "<device> Properties" and showing
    // settings (a rate that is not one of the usual ones among them).
    TF_LineSettings(const std::string& device, const TSerialLineSettings& settings,
                    TComponent* owner = nullptr);
    const char* ClassName() const override { return "TF_LineSettings"; }

    // Shows the window and handles the application's messages until it is
    // closed; the settings when it was closed with OK. The windows given
    // are disabled meanwhile.
    std::optional<TSerialLineSettings> ShowModal(const std::vector<HWND>& disable = {});

    // The settings the fields show.
    TSerialLineSettings Settings() const;

    TLabel* lblBaudRate = nullptr;
    TComboBox* cbxBaudRate = nullptr;
    TLabel* lblDataBits = nullptr;
    TComboBox* cbxDataBits = nullptr;
    TLabel* lblParity = nullptr;
    TComboBox* cbxParity = nullptr;
    TLabel* lblStopBits = nullptr;
    TComboBox* cbxStopBits = nullptr;
    TLabel* lblFlowControl = nullptr;
    TComboBox* cbxFlowControl = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    void btnOKClick(TObject* Sender);

private:
    TComboBox* AddField(TLabel*& label, const char* caption, int row);

    std::vector<uint32_t> rates_; // the rate of each entry of cbxBaudRate
    TSerialLineSettings shown_;   // what the window was given
};
