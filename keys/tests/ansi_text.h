#pragma once
// Text written as bytes of the ANSI code page, as the typing functions take
// it: UTF-16. Windows tests read the bytes in the system's ANSI code page;
// native tests in the fake code pages' one, Windows-1252.

#include <string>
#include <string_view>

#include "keys/code_pages.h"
#include "keys/text_decoder.h"

#ifdef _WIN32
inline TCodePages& AnsiTextCodePages()
{
    return *DefaultCodePages();
}
#else
#include "tools/testsupport/keys/fake_code_pages.h"
inline TCodePages& AnsiTextCodePages()
{
    static TFakeCodePages pages = [] {
        TFakeCodePages p;
        p.SetRecording(false);
        return p;
    }();
    return pages;
}
#endif

inline std::u16string Ansi(std::string_view bytes)
{
    return AnsiText(AnsiTextCodePages(), bytes);
}
