#pragma once
// The container the form layer's tests run on: a fixed-size form with, from
// the top, a panel of fields (a label, an edit, a combo box and a plain
// system combo box of "other code" that gets its notifications through
// RegisterCommandHandler), a toolbar of three buttons bound to actions, and
// a hidden panel that a memo fills. Its sizes are its own; the main window's
// layout is tested on the main window.

#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "components/ui/action.h"
#include "components/forms/combo_box_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/form_win.h"
#include "components/ui/image_list_win.h"
#include "components/forms/label_win.h"
#include "components/forms/memo_win.h"
#include "components/forms/panel_win.h"
#include "components/forms/tool_bar_win.h"

class TStackForm : public TForm {
public:
    static constexpr int kLeft = 120;
    static constexpr int kTop = 90;
    static constexpr int kClientWidth = 200;
    static constexpr int kClientHeight = 300; // while auto-size is off
    static constexpr int kTopHeight = 90;
    static constexpr int kBottomHeight = 70;
    static constexpr int kButtonWidth = 60;
    // What a 32x32 picture and a line of text need: the toolbar makes its
    // buttons that high whatever height they are given.
    static constexpr int kButtonHeight = 52;
    static constexpr int kLabelLeft = 8;
    static constexpr int kFieldLeft = 100; // the fields' column
    static constexpr int kFieldWidth = 80;
    static constexpr int kForeignBoxTop = 4;
    static constexpr int kEditTop = 32;
    static constexpr int kComboTop = 60;
    static constexpr const char* kLabelCaption = "A caption of some length";

    TStackForm();
    ~TStackForm() override;

    TPanel* top;
    TLabel* label;
    HWND foreignBox; // COMBOBOX, drop-down list, made by "other code"
    TEdit* edit;
    TComboBox* combo;
    TToolBar* bar;
    TToolButton* btnFirst;
    TToolButton* btnSecond;
    TToolButton* btnToggle; // a check button
    TPanel* bottom;
    TMemo* memo;
    TAction* acFirst;
    TAction* acSecond;
    TAction* acToggle; // AutoCheck
    TImageList* images;

    std::vector<WORD> foreignNotifications;
};
