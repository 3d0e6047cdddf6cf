#pragma once
// The Options window: the settings that the main window does not show, in
// pages of a tab control, one concern each (Data: how packets are read and
// shaped; Typing: how they go to the target; Requests: what is sent to the
// device), with a Try it field below the pages, in view on every page,
// that tells at once what a packet would become.
//
// It edits its own copy of the settings value and hands the edited value
// to OnAccept when the user confirms with OK and every field is good; a bad
// field gets its message beside it, its page is shown with the focus in it,
// and nothing is handed over. Cancel, Esc and the close box leave
// everything as it was. The window never reaches into another window.
//
// Layout. Each page's fields are rows of a caption and a field
// (field_page_win.h), captions measured in their font, at the screen's
// resolution; the window takes the width its widest page needs (at least
// its design width, at most the work area's), the height of its tallest
// page, and opens in the middle of the work area, never above or left of
// it.
//
// Windows only; everything runs on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/field_page_win.h"
#include "app/windows/options_data_page_win.h"
#include "app/windows/options_rules_win.h"
#include "app/windows/request_options_win.h"
#include "app/windows/target_window_field_win.h"
#include "app/windows/typing_method_options_win.h"
#include "app/settings/settings.h"
#include "components/forms/button_win.h"
#include "components/forms/combo_box_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/form_win.h"
#include "components/forms/label_win.h"
#include "components/forms/page_control_win.h"

class TF_Options : public TForm {
public:
    // The window, hidden, with the fields showing settings. Its Try it
    // field types the end key of settings too.
    explicit TF_Options(const TSettings& settings, TComponent* owner = nullptr);
    const char* ClassName() const override { return "TF_Options"; }

    // Shows the window and handles the application's messages until it
    // is closed; true when it was closed with OK. The windows given are
    // disabled meanwhile. The first field of the page shown has the focus.
    bool ShowModal(const std::vector<HWND>& disable = {});

    // The settings as the fields show them now; nothing when a field is
    // not good (its message is then shown beside it).
    std::optional<TSettings> Edited();

    // Runs with the edited settings when OK is pressed and every field is
    // good; an exception it raises is shown in the error box and the window
    // stays open.
    std::function<void(const TSettings& settings)> OnAccept;

    // The pages, in the order of their tabs, and the rows of each.
    TPageControl* pcPages = nullptr;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TFieldPage& Page(int index) const { return *pages_.at(static_cast<size_t>(index)); }
    // The rows below the pages (Try it).
    TFieldPage& TryItRows() const { return *tryIt_; }

    // --- parts: the fields of each page ------------------------------------------
    // Data (options_data_page_win.h).
    std::unique_ptr<TDataFields> data_;
    // Rules (options_rules_win.h).
    std::unique_ptr<TRulesFields> rules_;
    // Typing: the key delay and how packets go to the target
    // (typing_method_options_win.h), the target window (target_window_field_win.h).
    std::unique_ptr<TTypingMethodFields> method_;
    std::unique_ptr<TTargetWindowField> target_;
    // Requests: what is sent to the device, when, and the answers
    // (request_options_win.h).
    std::unique_ptr<TRequestFields> requests_;

    // --- components (those of the parts, named as the window names them) ---------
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
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    // --- handlers ------------------------------------------------------------------
    void FieldChange(TObject* Sender);
    void btnOKClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

private:
    void CreateComponents();
    // A new page with this tab title, its rows to be added.
    TFieldPage& AddPage(const std::string& title);
    // Sizes the pages to the widest and tallest, places Try it and the
    // buttons below them, and the window on the work area.
    void LayOut();
    void WireEvents();
    void ShowSettings();
    // The fields as settings, whether good or not.
    TSettings FieldSettings() const;
    void UpdateTryIt();
    // Shows the page of the first field with a message and focuses it.
    void ShowFirstProblem();

    TSettings settings_;
    std::vector<std::unique_ptr<TFieldPage>> pages_;
    std::unique_ptr<TFieldPage> tryIt_;
    std::vector<TOptionsPart*> parts_;
    enum class TOutcome { Open, Accepted, Cancelled } outcome_ = TOutcome::Open;
};
