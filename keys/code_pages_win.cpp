// The code pages of Windows builds: each operation is the kernel32 call of
// the same name.

#include <windows.h>

#include "keys/code_pages.h"

namespace {

// The code pages for which MultiByteToWideChar takes no flags at all: it
// cannot be asked to refuse invalid input there.
bool TakesNoFlags(uint32_t codePage)
{
    return codePage == 42 || (codePage >= 50220 && codePage <= 50229) ||
           (codePage >= 57002 && codePage <= 57011) || codePage == 65000;
}

class TWin32CodePages final : public TCodePages {
public:
    uint32_t GetACP() override { return ::GetACP(); }
    uint32_t GetOEMCP() override { return ::GetOEMCP(); }
    uint32_t MaxCharSize(uint32_t codePage) override
    {
        CPINFO info{};
        if (!::IsValidCodePage(codePage) || !::GetCPInfo(codePage, &info)) return 0;
        return info.MaxCharSize;
    }
    bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte) override
    {
        return ::IsDBCSLeadByteEx(codePage, byte) != FALSE;
    }
    bool MultiByteToWideChar(uint32_t codePage, std::string_view bytes, std::u16string& out) override
    {
        if (bytes.empty()) return true;
        const DWORD flags = TakesNoFlags(codePage) ? 0 : MB_ERR_INVALID_CHARS;
        const int size = static_cast<int>(bytes.size());
        // The decoder asks about one character at a time: a few bytes.
        wchar_t units[8];
        int n = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, units, 8);
        if (n > 0) {
            out.append(units, units + n);
            return true;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
        n = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
        if (n <= 0) return false;
        std::wstring wide(static_cast<size_t>(n), L'\0');
        if (::MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), n) != n) return false;
        out.append(wide.begin(), wide.end());
        return true;
    }
    uint32_t LanguageAnsiCodePage(uint16_t language) override
    {
        DWORD codePage = 0;
        if (::GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT),
                             LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(wchar_t)) &&
            codePage != 0 && ::IsValidCodePage(codePage))
            return codePage;
        return ::GetACP();
    }
};

} // namespace

TCodePages* DefaultCodePages()
{
    static TWin32CodePages pages;
    return &pages;
}
