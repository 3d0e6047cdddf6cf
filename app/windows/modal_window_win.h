#pragma once
// A window of ours shown as a modal one: the windows it belongs to are
// disabled while it is up, and its caller waits in a message loop of its own
// until the user has answered.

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
