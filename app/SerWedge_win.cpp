// Program entry: the single-instance guard, the application object and the
// main window, in this order:
//   initialization  TempPath; the named mutex "TevrinSerWedge" (a second
//                   instance of the same logon ends here, silently, exit 0);
//   main block      main form not shown by the application, initialization,
//                   title, F_Main created (it may connect and show itself),
//                   message loop;
//   finalization    the mutex handle closed, TempPath released.

#include <windows.h>

#include "app/UF_Main_win.h"
#include "base/temp_path.h"
#include "components/ui/application_win.h"
#include "components/forms/form_win.h"

namespace {

HANDLE InstanceMutex = nullptr;

void Finalize()
{
    if (InstanceMutex) {
        CloseHandle(InstanceMutex);
        InstanceMutex = nullptr;
    }
    FinalizeTempPath();
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    InitTempPath();
    InstanceMutex = CreateMutexA(nullptr, TRUE, "TevrinSerWedge");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        Finalize();
        return 0;
    }

    Application->ShowMainForm = false;
    Application->Initialize();
    Application->Title = "Rivodu do zidodare converter";
    Application->OnMessage = [](MSG& msg, bool& handled) { handled = IsFormDialogMessage(msg); };
    SetApplicationTerminator([] { Application->Terminate(); });

    auto* mainForm = new TF_Main(nullptr);
    Application->SetMainForm(mainForm->Handle());
    Application->Run();

    delete mainForm;
    Finalize();
    return 0;
}
