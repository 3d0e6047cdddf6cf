#pragma once
// An edit: one line, or several.
//
// OnKeyPress sees every character typed into the edit (WM_CHAR) before the
// edit does; the handler may replace the character, and setting it to 0
// discards it. Keys that type no character (arrows, Delete, Home) do not
// come through it. An exception of OnKeyPress goes to HandleException and
// the character is discarded.
//
// OnChange runs after every change of the text: typed, pasted, or set with
// SetText. SetText with a text different from the current one runs OnChange
// at once, inside the call, and passes the handler's exceptions to the
// caller; the same text changes nothing and runs nothing. Changes made by
// the user run OnChange from the window procedure, where exceptions go to
// HandleException.

#include <string>

#include "components/forms/control_win.h"

using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

class TEdit : public TControl {
public:
    // A multi-line edit has a vertical scroll bar; Enter starts a new line
    // in it, and Text() separates its lines by CR LF. In a form, Tab leaves
    // it for the next control.
    TEdit(TComponent* owner, TWinControl* parent, bool multiLine = false);
    ~TEdit() override;
    const char* ClassName() const override { return "TEdit"; }

    std::string Text() const;
    void SetText(const std::string& value);

    // Most characters the user may type in; 0 means the system's limit.
    void SetMaxLength(int value);

    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnChange;

protected:
    void WMCommand(WORD code, WORD id) override;
    void Change();

private:
    static LRESULT CALLBACK SubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR refData);

    bool settingText_ = false;
};

// The text of any window (GetWindowTextA), as the control layer reads it.
std::string WindowText(HWND wnd);
