/*
 * Asks Windows for the text of an error code and trims its end; a code without a text gives an
 * empty string.
 */
#include <windows.h>

#include "syserror_win.h"

std::string SysErrorMessage(unsigned long errorCode)
{
    char* buffer = nullptr;
    // Windows allocates the buffer here, so LocalFree must release it. Inserts such as %1 stay as
    // they are, since no arguments are passed.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                   nullptr, errorCode, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text;
    if (n && buffer) text.assign(buffer, n);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}
