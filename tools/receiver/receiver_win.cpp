// serwedge_receiver: the window that the Windows tests type into.
//
// A top-level window "SerWedge Test Receiver" with a multi-line edit control
// that holds the keyboard focus: the window brings itself to the foreground
// at start and hands the focus back to the edit whenever it is activated.
// With --log <file>, every key message the edit receives (WM_KEYDOWN,
// WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP with virtual key, scan code and the
// extended flag) and every WM_CHAR / WM_SYSCHAR is appended to the file, one
// line each, flushed at once, so that a test in another process can check
// the exact sequence. With --times as well, each line ends with the tick
// count at which the message came (" t=123456", GetTickCount), so that a
// test can see how the keys were spaced. With --title <caption>, the window
// has that caption instead (two receivers told apart by a target window
// rule). With --paste-after <ms>, the edit pastes that long after it is
// asked to (a busy program, a remote session), reading the clipboard then.
// Other processes read the edit's text with WM_GETTEXT.
//
// The edit has no scroll bar: under Wine, redrawing it for every character
// makes the edit take 6 ms a character (160 a second), so that a test of a
// few thousand characters would spend minutes waiting for the window that
// receives them; without it, the edit takes well over 1,000 a second. The
// text still scrolls with the caret.
//
// Log lines:
//   WM_KEYDOWN vk=41 scan=1E ext=0
//   WM_CHAR 0041
//   FOCUS            (the edit got the keyboard focus)
//   KILLFOCUS        (the edit lost it)

#include <windows.h>

#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

#include "tools/receiver/receiver_protocol.h"

namespace {

HWND g_main = nullptr;
HWND g_edit = nullptr;
WNDPROC g_editProc = nullptr;
FILE* g_log = nullptr;
bool g_times = false;
UINT g_pasteAfterMs = 0;
bool g_pasting = false;
constexpr UINT_PTR kPasteTimer = 1;

void LogLine(const char* format, ...)
{
    if (!g_log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g_log, format, args);
    va_end(args);
    if (g_times) std::fprintf(g_log, " t=%lu", static_cast<unsigned long>(GetTickCount()));
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

const char* KeyMessageName(UINT msg)
{
    switch (msg) {
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SYSCHAR: return "WM_SYSCHAR";
    default: return nullptr;
    }
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        LogLine("%s vk=%02X scan=%02X ext=%d", KeyMessageName(msg), static_cast<unsigned>(wParam & 0xFF),
                static_cast<unsigned>((lParam >> 16) & 0xFF), static_cast<int>((lParam >> 24) & 1));
        break;
    case WM_CHAR:
    case WM_SYSCHAR: LogLine("%s %04X", KeyMessageName(msg), static_cast<unsigned>(wParam & 0xFFFF)); break;
    case WM_PASTE:
        if (g_pasteAfterMs && !g_pasting) {
            SetTimer(g_main, kPasteTimer, g_pasteAfterMs, nullptr);
            return 0;
        }
        break;
    case WM_SETFOCUS: LogLine("FOCUS"); break;
    case WM_KILLFOCUS: LogLine("KILLFOCUS"); break;
    default: break;
    }
    return CallWindowProcW(g_editProc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        if (g_edit) MoveWindow(g_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && g_edit) SetFocus(g_edit);
        return 0;
    case WM_SETFOCUS:
        if (g_edit) SetFocus(g_edit);
        return 0;
    case WM_TIMER:
        if (wParam == kPasteTimer) {
            KillTimer(hwnd, kPasteTimer);
            g_pasting = true;
            SendMessageW(g_edit, WM_PASTE, 0, 0);
            g_pasting = false;
        }
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// --log <file>
const wchar_t* LogPathFromCommandLine(int argc, wchar_t** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wcscmp(argv[i], L"--log") == 0) return argv[i + 1];
    return nullptr;
}

// --title <caption>: the window's caption instead of kReceiverTitle.
const wchar_t* TitleFromCommandLine(int argc, wchar_t** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wcscmp(argv[i], L"--title") == 0) return argv[i + 1];
    return nullptr;
}

bool HasOption(int argc, wchar_t** argv, const wchar_t* option)
{
    for (int i = 1; i < argc; ++i)
        if (std::wcscmp(argv[i], option) == 0) return true;
    return false;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    g_times = argv && HasOption(argc, argv, L"--times");
    if (const wchar_t* path = argv ? LogPathFromCommandLine(argc, argv) : nullptr) {
        g_log = _wfopen(path, L"ab");
        if (!g_log) return 2;
    }
    for (int i = 1; argv && i + 1 < argc; ++i)
        if (std::wcscmp(argv[i], L"--paste-after") == 0)
            g_pasteAfterMs = static_cast<UINT>(_wtoi(argv[i + 1]));
    const wchar_t* given = argv ? TitleFromCommandLine(argc, argv) : nullptr;
    const std::wstring title = given ? given : kReceiverTitle;
    if (argv) LocalFree(argv);

    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kReceiverClassName;
    if (!RegisterClassW(&wc)) return 3;

    g_main = CreateWindowExW(0, kReceiverClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 640, 400,
                             nullptr, nullptr, instance, nullptr);
    if (!g_main) return 4;
    g_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                             WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 0, 640,
                             400, g_main, nullptr, instance, nullptr);
    if (!g_edit) return 5;
    SendMessageW(g_edit, EM_SETLIMITTEXT, 0, 0);
    g_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(g_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));

    ShowWindow(g_main, SW_SHOWNORMAL);
    UpdateWindow(g_main);
    SetForegroundWindow(g_main);
    SetActiveWindow(g_main);
    SetFocus(g_edit);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (g_log) std::fclose(g_log);
    return 0;
}
