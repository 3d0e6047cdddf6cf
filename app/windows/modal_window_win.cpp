#include "app/windows/modal_window_win.h"

#include "components/ui/application_win.h"

void RunModal(TForm& form, const std::vector<HWND>& disable, TControl& focus,
              const std::function<bool()>& answered)
{
    std::vector<HWND> disabled;
    for (HWND wnd : disable)
        if (wnd && IsWindowEnabled(wnd)) {
            EnableWindow(wnd, FALSE);
            disabled.push_back(wnd);
        }
    form.Show();
    focus.SetFocus();
    while (!answered() && form.Visible() && !Application->Terminated()) Application->HandleMessage();
    for (HWND wnd : disabled) EnableWindow(wnd, TRUE);
    form.Hide();
}
