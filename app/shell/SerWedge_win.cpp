// Program entry: the command line, the single-instance guard, the
// application object and the main window, in this order:
//   initialization  TempPath; the command line ("/profile NAME"; anything
//                   else is shown in the error box and ends the program
//                   with exit code 2, nothing written; "/removeautostart"
//                   removes the user's "Start with Windows" values of this
//                   program file and ends, exit 0); the named mutex
//                   "TevrinSerWedge", or "TevrinSerWedge.<name in lower
//                   case>" for a profile (a second instance of the same
//                   logon and profile ends here, silently, exit 0, also
//                   when one of the two is elevated); the registration
//                   for a start again after an upgrade closed it;
//   main block      main form not shown by the application, initialization,
//                   title, F_Main created (it may connect and show itself),
//                   message loop;
//   finalization    the mutex handle closed, TempPath released.

#include <windows.h>

#include "app/autostart/auto_start.h"
#include "app/autostart/auto_start_win.h"
#include "app/instance/restart_registration_win.h"
#include "app/windows/UF_Main_win.h"
#include "app/instance/command_line.h"
#include "app/instance/instance_guard.h"
#include "app/instance/shared_mutex_win.h"
#include "app/instance/profile.h"
#include "base/program_file.h"
#include "base/temp_path.h"
#include "components/core/sysutils.h"
#include "components/ui/application_win.h"
#include "components/forms/form_win.h"

namespace {

constexpr char kTitle[] = "Rivodu do zidodare converter";
// The command line could not be understood.
constexpr int kExitBadArguments = 2;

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

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int)
{
    InitTempPath();
    const TCommandLine commandLine = ParseCommandLine(arguments ? arguments : "");
    if (!commandLine.Error.empty()) {
        // The standard error box, before anything is created or written.
        Application->Initialize();
        Application->Title = kTitle;
        Application->HandleException(Exception(commandLine.Error));
        Finalize();
        return kExitBadArguments;
    }
    if (commandLine.RemoveAutoStart) {
        // The package's uninstall, as the user who removes it: no window,
        // no box, no log.
        RemoveOwnAutoStartValues(kAutoStartRunKey, AutoStartProgramFile(ProgramFileName()));
        Finalize();
        return 0;
    }
    const TProfile profile = commandLine.Profile.empty() ? TProfile() : TProfile(commandLine.Profile);

    // Elevated or not, an instance of the same user and profile finds it
    // (instance_guard.h).
    InstanceMutex = CreateSharedMutex(profile.InstanceMutexName(), true);
    if (AnotherInstanceRuns(GetLastError())) {
        Finalize();
        return 0;
    }

    RegisterForRestart(profile);

    Application->ShowMainForm = false;
    Application->Initialize();
    Application->Title = kTitle;
    Application->OnMessage = [](MSG& msg, bool& handled) { handled = IsFormDialogMessage(msg); };
    SetApplicationTerminator([] { Application->Terminate(); });

    TF_MainEnvironment environment;
    environment.Profile = profile;
    auto* mainForm = new TF_Main(nullptr, std::move(environment));
    Application->SetMainForm(mainForm->Handle());
    Application->Run();

    delete mainForm;
    Finalize();
    return 0;
}
