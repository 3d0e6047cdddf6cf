#include "base/temp_path.h"

#include <windows.h>

#include <vector>

namespace {
std::string tempPathStorage;
} // namespace

const std::string& TempPath = tempPathStorage;

void InitTempPath()
{
    tempPathStorage.clear();
    // The first call, with no buffer, tells the length the folder needs
    // (terminating zero included); the buffer gets one character more.
    DWORD needed = GetTempPathA(0, nullptr);
    if (needed == 0) return;
    std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
    DWORD written = GetTempPathA(needed + 1, buffer.data());
    // A zero result is a failure; a result not below the capacity means the
    // folder grew between the two calls and the buffer holds nothing usable.
    if (written == 0 || written >= needed + 1) return;
    tempPathStorage.assign(buffer.data(), written);
}

void FinalizeTempPath()
{
    std::string().swap(tempPathStorage);
}
