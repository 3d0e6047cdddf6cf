/*
 * Runs a form modally on the application's own message loop. The caller is blocked while the
 * form's handlers set an outcome, and the loop looks at that outcome before it handles each
 * further message. The outcome is reset at the start of every run, so the same form can be shown
 * again.
 */
#include "app/windows/modal_window_win.h"

#include "components/ui/application_win.h"

void RunModal(TForm& form, const std::vector<HWND>& disable, TControl& focus,
              const std::function<bool()>& answered)
{
    std::vector<HWND> disabled;
    // Only windows found enabled are remembered, so one that was already disabled, by an outer
    // modal window for example, stays disabled afterwards.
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

TAnsweredForm::TAnsweredForm(TComponent* owner) : TForm(owner)
{
    OnClose = [this](TObject*, TCloseAction& action) {
        // A close that comes after an answer does not overwrite it.
        if (outcome_ == TOutcome::Open) outcome_ = TOutcome::Cancelled;
        action = caHide;
    };
}

void TAnsweredForm::Accept()
{
    outcome_ = TOutcome::Accepted;
    Hide();
}

void TAnsweredForm::Cancel()
{
    outcome_ = TOutcome::Cancelled;
    Hide();
}

bool TAnsweredForm::RunAnswered(const std::vector<HWND>& disable, TControl& focus)
{
    outcome_ = TOutcome::Open;
    RunModal(*this, disable, focus, [this] { return outcome_ != TOutcome::Open; });
    // When the application ends first, the outcome is still Open, which counts as not accepted.
    return outcome_ == TOutcome::Accepted;
}
