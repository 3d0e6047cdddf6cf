#pragma once
// A window of ours shown as a modal one: the windows it belongs to are
// disabled while it is up, and its caller waits in a message loop of its own
// until the user has answered. TAnsweredForm is such a window answered with
// OK or Cancel.

#include <windows.h>

#include <functional>
#include <vector>

#include "components/forms/control_win.h"
#include "components/forms/form_win.h"

// Shows form with the focus in focus, each window of disable that is enabled
// disabled meanwhile, and runs the message loop until answered() holds, the
// form is hidden (closed) or the application ends. The windows come back
// before the form goes, so that the system does not hand the activation to
// another program; the form is hidden at the end.
void RunModal(TForm& form, const std::vector<HWND>& disable, TControl& focus,
              const std::function<bool()>& answered);

// A form answered with OK or Cancel. Cancel, Esc (through the cancel button)
// and the close box all count as Cancel and hide it; the derived form calls
// Accept from its OK button once what it shows can be taken.
class TAnsweredForm : public TForm {
public:
    explicit TAnsweredForm(TComponent* owner);

protected:
    void Accept();
    void Cancel();
    // Shows the form as RunModal does; true when it was accepted.
    bool RunAnswered(const std::vector<HWND>& disable, TControl& focus);

private:
    enum class TOutcome { Open, Accepted, Cancelled } outcome_ = TOutcome::Open;
};
