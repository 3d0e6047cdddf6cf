// Shows the main window as a click on the tray icon does, then with the
// log view, then each page of the Options window with a scale's settings,
// and tells the
// screenshot script when each is on the screen: it creates <dir>\shotN and
// waits for <dir>\doneN before going on.

#include <windows.h>

#include <string>

#include "app/windows/UF_Main_win.h"
#include "app/windows/UF_Options_win.h"
#include "base/temp_path.h"
#include "components/serial/registry_win.h"

namespace {

void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        Application->ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Handshake(const std::string& dir, int n)
{
    const std::string shot = dir + "\\shot" + std::to_string(n);
    CloseHandle(CreateFileA(shot.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::string done = dir + "\\done" + std::to_string(n);
    for (int i = 0; i < 600 && !Exists(done); ++i) PumpFor(50);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string dir = argv[1];
    InitTempPath();
    {
        TRegistry reg(HKEY_CURRENT_USER);
        reg.OpenKey(kSettingsKey, true);
        reg.WriteString("EOP_In", "0D0A");
        reg.WriteString("EOP_Out", "{enter}");
    }
    Application->ShowMainForm = false;
    Application->Initialize();
    Application->Title = "Rivodu do zidodare converter";
    TF_MainEnvironment env;
    env.PortNames = [] { return std::vector<std::string>{"COM1", "COM3"}; };
    auto* form = new TF_Main(nullptr, env);
    form->logMain->LogMessage(dlDebug, "Sent: 4006381333931{enter}");
    form->logMain->LogMessage(dlDebug, "Timeout");
    form->trayCommClick(form->trayComm);
    PumpFor(2000);
    Handshake(dir, 1);
    form->acLog->Execute();
    PumpFor(2000);
    Handshake(dir, 2);
    form->Hide();
    {
        TSettings settings = form->CurrentSettings();
        settings.Filter = "^ST,";
        settings.Extract = "([+-]?\\d+\\.\\d+)\\s*kg";
        settings.Translate = {"1D={F8}"};
        settings.Rules = {"^S S\\s+(-?[\\d.]+)\\s+(\\S+) => ${1:number 0.000}{TAB}$2",
                          "^([\\d.]+)$ => ${1:number 0,00}{TAB}kg"};
        TF_Options options(settings);
        options.edTryIt->SetText("ST,GS,+  12.345kg");
        options.Show();
        // Each page in turn.
        for (int page = 0; page < options.PageCount(); ++page) {
            options.pcPages->SetActivePageIndex(page);
            PumpFor(2000);
            Handshake(dir, 3 + page);
        }
    }
    delete form;
    return 0;
}
