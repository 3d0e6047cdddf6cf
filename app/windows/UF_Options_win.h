#pragma once
// The Options window: the settings that the main window does not show (the
// key delay, key string devices, the device's encoding, the shaping of
// packets: Prefix, Translate, Filter, Extract, and the requests to the
// device), with a Try it field that tells at once what a packet would
// become.
//
// It edits its own copy of the settings value and hands the edited value
// to OnAccept when the user confirms with OK and every field is good; a bad
// field gets its message beside it and nothing is handed over. Cancel, Esc
// and the close box leave everything as it was. The window never reaches
// into another window.
//
// Windows only; everything runs on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/request_options_win.h"
#include "app/windows/typing_method_options_win.h"
#include "app/windows/target_window_field_win.h"
#include "app/settings/settings.h"
#include "components/forms/button_win.h"
#include "components/forms/combo_box_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/form_win.h"
#include "components/forms/label_win.h"

class TF_Options : public TForm {
public:
    // The window, hidden, with the fields showing settings. Its Try it
    // field types the end key of settings too.
    explicit TF_Options(const TSettings& settings, TComponent* owner = nullptr);
    const char* ClassName() const override { return "TF_Options"; }

    // Shows the window and handles the application's messages until it
    // is closed; true when it was closed with OK. The windows given are
    // disabled meanwhile.
    bool ShowModal(const std::vector<HWND>& disable = {});

    // The settings as the fields show them now; nothing when a field is
    // not good (its message is then shown beside it).
    std::optional<TSettings> Edited();

    // Runs with the edited settings when OK is pressed and every field is
    // good; an exception it raises is shown in the error box and the window
    // stays open.
    std::function<void(const TSettings& settings)> OnAccept;

    // --- components --------------------------------------------------------------
    TLabel* lblKeyDelay = nullptr;
    TEdit* edKeyDelay = nullptr;
    TLabel* lblKeyDelayError = nullptr;
    TCheckBox* cbDeviceKeyStrings = nullptr;
    TLabel* lblEncoding = nullptr;
    TComboBox* cbxEncoding = nullptr;
    TLabel* lblEncodingError = nullptr;
    TLabel* lblPrefix = nullptr;
    TEdit* edPrefix = nullptr;
    TLabel* lblPrefixError = nullptr;
    TLabel* lblTranslate = nullptr;
    TLabel* lblTranslateHint = nullptr;
    TEdit* edTranslate = nullptr;
    TLabel* lblTranslateError = nullptr;
    TLabel* lblFilter = nullptr;
    TEdit* edFilter = nullptr;
    TLabel* lblFilterError = nullptr;
    TLabel* lblExtract = nullptr;
    TEdit* edExtract = nullptr;
    TLabel* lblExtractError = nullptr;
    TLabel* lblTryIt = nullptr;
    TEdit* edTryIt = nullptr;
    TLabel* lblTryItResult = nullptr;
    // What is sent to the device, when, and the answers (request_options_win.h).
    std::unique_ptr<TRequestFields> requests_;
    // How packets go to the target (typing_method_options_win.h).
    std::unique_ptr<TTypingMethodFields> method_;
    std::unique_ptr<TTargetWindowField> target_;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    // --- handlers ------------------------------------------------------------------
    void FieldChange(TObject* Sender);
    void edKeyDelayKeyPress(TObject* Sender, char& Key);
    void btnOKClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

private:
    void CreateComponents();
    void WireEvents();
    void ShowSettings();
    // The fields as settings, whether good or not.
    TSettings FieldSettings() const;
    void UpdateTryIt();

    TSettings settings_;
    enum class TOutcome { Open, Accepted, Cancelled } outcome_ = TOutcome::Open;
};

// The lines of a multi-line field's text (CR LF, LF or CR between them);
// the empty text has none.
std::vector<std::string> TextLines(const std::string& text);
