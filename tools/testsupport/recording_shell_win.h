#pragma once
// A notification area for Windows tests: records every call the tray icon
// makes (message, tip, picture, flags, balloon), and refuses as many adds
// as the test asks, as a shell that is not ready yet does.

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "components/ui/tray_icon_win.h"

struct TShellCall {
    DWORD message;
    std::string tip;
    HICON icon;
    UINT flags;
    bool operator==(const TShellCall& o) const
    {
        return message == o.message && tip == o.tip && icon == o.icon && flags == o.flags;
    }
};

inline std::ostream& operator<<(std::ostream& os, const TShellCall& c)
{
    const char* names[] = {"NIM_ADD", "NIM_MODIFY", "NIM_DELETE"};
    return os << (c.message < 3 ? names[c.message] : "?") << " '" << c.tip << "' icon " << c.icon << " flags "
              << c.flags;
}

class TRecordingShell {
public:
    TShellNotifyFunction Function()
    {
        return [this](DWORD message, NOTIFYICONDATAA* d) {
            calls.push_back({message, d->szTip, d->hIcon, d->uFlags});
            if (d->uFlags & NIF_INFO) balloons.push_back({d->szInfoTitle, d->szInfo, d->dwInfoFlags});
            owner = d->hWnd;
            callback = d->uCallbackMessage;
            if (message == NIM_ADD && failAdds > 0) {
                --failAdds;
                return FALSE;
            }
            return TRUE;
        };
    }

    // The tooltip and the picture the shell was last given.
    std::string LastTip() const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->flags & NIF_TIP) return it->tip;
        return {};
    }
    HICON LastIcon() const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->flags & NIF_ICON) return it->icon;
        return nullptr;
    }
    // The balloons as "title|text".
    std::vector<std::string> BalloonTexts() const
    {
        std::vector<std::string> texts;
        for (const Balloon& b : balloons) texts.push_back(b.title + "|" + b.text);
        return texts;
    }

    struct Balloon {
        std::string title, text;
        DWORD flags;
    };
    std::vector<TShellCall> calls;
    std::vector<Balloon> balloons;
    HWND owner = nullptr;
    UINT callback = 0;
    int failAdds = 0; // adds still to refuse
};
