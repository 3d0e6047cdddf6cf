#pragma once
// A form with the main window's layout, built from the form layer alone:
// the settings panel with its three labelled fields (a plain system combo box
// stands in for the port box and gets its notifications through
// RegisterCommandHandler), the toolbar with three action buttons and the
// program's pictures, and the hidden log panel with its memo.

#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "components/action.h"
#include "components/combo_box_win.h"
#include "components/edit_win.h"
#include "components/form_win.h"
#include "components/image_list_win.h"
#include "components/label_win.h"
#include "components/memo_win.h"
#include "components/panel_win.h"
#include "components/tool_bar_win.h"

class TDemoForm : public TForm {
public:
    TDemoForm();
    ~TDemoForm() override;

    TPanel* Panel1;
    TLabel* Label1;
    HWND pbIn; // the stand-in port box (COMBOBOX, drop-down list)
    TLabel* Label2;
    TEdit* edEOP_in;
    TLabel* Label4;
    TComboBox* cbxEOP_out;
    TToolBar* tbarMain;
    TToolButton* ToolButton1;
    TToolButton* ToolButton2;
    TToolButton* ToolButton3;
    TPanel* panLog;
    TMemo* memLog;
    TAction* acConfig;
    TAction* acSaveConfig;
    TAction* acLog;
    TImageList* illMain;

    std::vector<WORD> portBoxNotifications;
};
