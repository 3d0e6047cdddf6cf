#pragma once
// The clipboard's text for Windows tests: set before a test, read after it
// (the typed keys must neither paste nor cut nor copy).

#include <windows.h>

#include <cstring>
#include <string>

// The clipboard's text, or "(none)" when it holds none or cannot be opened.
inline std::wstring ClipboardText()
{
    std::wstring text = L"(none)";
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Puts text on the clipboard; false when the clipboard refused it.
inline bool SetClipboardText(const std::wstring& text)
{
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool ok = false;
    if (data) {
        std::memcpy(GlobalLock(data), text.c_str(), bytes);
        GlobalUnlock(data);
        ok = SetClipboardData(CF_UNICODETEXT, data) != nullptr;
        if (!ok) GlobalFree(data);
    }
    CloseClipboard();
    return ok;
}
