#pragma once
// The system's code pages as the text decoder sees them: which code pages
// are the ANSI and OEM ones, how a code page's characters are built, and
// the conversion of one byte sequence to UTF-16. code_pages_win.cpp
// forwards each call to kernel32; tests give it code page tables of their
// own.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t kUtf8CodePage = 65001; // CP_UTF8

class TCodePages {
public:
    virtual ~TCodePages() = default;

    // GetACP() and GetOEMCP().
    virtual uint32_t GetACP() = 0;
    virtual uint32_t GetOEMCP() = 0;
    // The longest character of the code page in bytes (GetCPInfo's
    // MaxCharSize); 0 when the code page is not installed.
    virtual uint32_t MaxCharSize(uint32_t codePage) = 0;
    // IsDBCSLeadByteEx(code page, byte): the byte begins a two-byte
    // character.
    virtual bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte) = 0;
    // MultiByteToWideChar of the whole byte sequence, refusing invalid input
    // (MB_ERR_INVALID_CHARS wherever the code page allows the flag): appends
    // the characters to out; false, with out untouched, when the system
    // refuses the sequence.
    virtual bool MultiByteToWideChar(uint32_t codePage, std::string_view bytes, std::u16string& out) = 0;
    // The ANSI code page of a keyboard layout's language (the low word of
    // its handle), in which Alt and the keypad's digits type; the
    // system's ANSI code page unless the system tells another.
    virtual uint32_t LanguageAnsiCodePage(uint16_t language) = 0;
};

// The code pages of this build: kernel32 in Windows builds, none (nullptr)
// elsewhere.
TCodePages* DefaultCodePages();
