// Shows the demo form (the main window's layout) for a while, to look at it
// and take screenshots under Wine:
//
//   forms_demo.exe [seconds] [log]
//
// With "log" the log view is open and holds a few lines. The program ends
// after the given seconds (default 10) or when the window is closed.

#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <cstring>

#include "demo_form.h"

int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    bool log = argc > 2 && std::strcmp(argv[2], "log") == 0;

    TDemoForm form;
    form.SetMainForm(true);
    form.SetLeft(40);
    form.SetTop(40);
    form.edEOP_in->SetText("0D0A");
    form.cbxEOP_out->SetText("{enter}");
    SendMessageA(form.pbIn, CB_SETCURSEL, 0, 0);
    form.DoCreate(); // scales the layout to the screen's resolution
    form.SetAutoSize(true);
    if (log) {
        form.acLog->SetChecked(true);
        form.panLog->Show();
        for (const char* line : {"[15.12.2026 03:40:01] TLogFile on Windows 10.0 build 19045",
                                 "[15.12.2026 03:40:01] Comm: The port COM1 is opened succesfully",
                                 "[15.12.2026 03:40:07] Sent: 12345{enter}", "[15.12.2026 03:40:12] Timeout"})
            form.memLog->Lines().Add(line);
    }
    form.Show();
    SetTimer(nullptr, 0, static_cast<UINT>(seconds > 0 ? seconds : 10) * 1000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;
        if (IsFormDialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
