// Prints the values the Windows program reads under a settings key, one a line:
// the name and its registry type ("KeyDelay REG_DWORD"). The Group Policy
// templates' check (scripts/check-policy-templates.py) compares the
// templates with this list.
#include <cstdio>

#include "app/settings/setting_values.h"

int main()
{
    for (const TSettingValueInfo& info : SettingValues())
        if (!info.LinuxOnly) std::printf("%s %s\n", info.Name, RegistryTypeName(info.Kind));
    return 0;
}
