#pragma once
// Windows Installer's Restart Manager closes a running program whose files
// an installation replaces, and starts again the ones that registered for
// it: this instance registers to be started so, with its profile, after an
// upgrade only (not after a crash, a hang or a reboot: "Start with Windows"
// starts it at logon).

#include "app/instance/profile.h"

void RegisterForRestart(const TProfile& profile);
