/*
 * Asks Windows for the path; a filled buffer means truncation, hence empty.
 */
#include "base/program_file.h"

#include <windows.h>

std::string ProgramFileName()
{
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n < sizeof path ? n : 0);
}
