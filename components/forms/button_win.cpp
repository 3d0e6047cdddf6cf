#include "components/forms/button_win.h"

#include "components/forms/edit_win.h"

namespace {

void SetControlId(HWND wnd, int id)
{
    if (wnd) SetWindowLongPtrA(wnd, GWLP_ID, static_cast<LONG_PTR>(id));
}

} // namespace

// --- TButton -------------------------------------------------------------------------

TButton::TButton(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    StoreBounds(0, 0, 75, 25);
    CreateHandle("BUTTON", "", BS_PUSHBUTTON | WS_TABSTOP, 0);
}

std::string TButton::Caption() const
{
    return WindowText(Handle());
}

void TButton::SetCaption(const std::string& value)
{
    if (Handle()) SetWindowTextA(Handle(), value.c_str());
}

void TButton::SetDefault(bool value)
{
    if (!Handle()) return;
    // The form finds its default button by the dialog's OK identifier.
    if (value) SetControlId(Handle(), IDOK);
    SendMessageA(Handle(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::SetCancel(bool value)
{
    // Esc sends the form the dialog's Cancel command with this window.
    if (value) SetControlId(Handle(), IDCANCEL);
}

void TButton::Click()
{
    if (OnClick) OnClick(this);
}

void TButton::WMCommand(WORD code, WORD)
{
    // Dialog navigation hands Enter to the OK identifier even when that
    // button is disabled; a disabled button is never clicked.
    if (code == BN_CLICKED && Enabled()) Click();
}

// --- TCheckBox -----------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    StoreBounds(0, 0, 97, 17);
    CreateHandle("BUTTON", "", BS_AUTOCHECKBOX | WS_TABSTOP, 0);
}

std::string TCheckBox::Caption() const
{
    return WindowText(Handle());
}

void TCheckBox::SetCaption(const std::string& value)
{
    if (Handle()) SetWindowTextA(Handle(), value.c_str());
}

bool TCheckBox::Checked() const
{
    return Handle() && SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool value)
{
    if (Handle()) SendMessageA(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::WMCommand(WORD code, WORD)
{
    if (code == BN_CLICKED && OnClick) OnClick(this);
}
