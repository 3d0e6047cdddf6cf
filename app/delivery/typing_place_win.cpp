#include "app/delivery/typing_place_win.h"

#include <windows.h>

#include <exception>
#include <string>

#include "app/delivery/instance_windows_win.h"
#include "components/ui/application_win.h"

namespace {

constexpr char kWatchClass[] = "TSerWedgeTypingPlaceWatch";
constexpr UINT kChangedMessage = WM_APP + 1;
constexpr UINT kSessionChange = 0x02B1; // WM_WTSSESSION_CHANGE
constexpr WPARAM kSessionLock = 0x7;
constexpr WPARAM kSessionUnlock = 0x8;
constexpr DWORD kThisSession = 0; // NOTIFY_FOR_THIS_SESSION
constexpr UINT_PTR kRecheckTimer = 1;

// One watch per process: the hook's callback finds it here.
TTypingPlaceWatch* gWatch = nullptr;
HWND gWatchWindow = nullptr;
HWND gLastOther = nullptr;

// The session notices come from wtsapi32, loaded when used so that the
// program starts where it is missing.
using TRegisterNotices = BOOL(WINAPI*)(HWND, DWORD);
using TUnregisterNotices = BOOL(WINAPI*)(HWND);

template <class TFunction>
TFunction SessionFunction(const char* name)
{
    HMODULE module = GetModuleHandleA("wtsapi32.dll");
    if (!module) module = LoadLibraryA("wtsapi32.dll");
    if (!module) return nullptr;
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

void CALLBACK ForegroundChanged(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD)
{
    // Our own process's changes are not reported to us; another
    // instance's windows are no more a target than ours.
    if (window && !IsSerWedgeWindow(window)) gLastOther = window;
    // Out of context, from the loop's message retrieval: told through our
    // window's queue so that the work runs as any other message does.
    if (gWatchWindow) PostMessageA(gWatchWindow, kChangedMessage, 0, 0);
}

LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (gWatch && (message == kChangedMessage || message == kSessionChange))
        return static_cast<LRESULT>(gWatch->Handle(message, wparam));
    if (gWatch && message == WM_TIMER && wparam == kRecheckTimer)
        return static_cast<LRESULT>(gWatch->Handle(kChangedMessage, 0));
    return DefWindowProcA(window, message, wparam, lparam);
}

// The input desktop is the user's own: not the secure desktop of a UAC
// prompt, the Ctrl+Alt+Del screen or the logon screen of a locked session,
// which a program of the user cannot even open.
bool UserDesktopIsInput()
{
    HDESK desktop = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
    if (!desktop) return false;
    char name[64] = {};
    DWORD needed = 0;
    const bool ok = GetUserObjectInformationA(desktop, UOI_NAME, name, sizeof(name) - 1, &needed) &&
                    lstrcmpiA(name, "Default") == 0;
    CloseDesktop(desktop);
    return ok;
}

std::string ExeOf(DWORD pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return {};
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    std::string exe;
    if (QueryFullProcessImageNameA(process, 0, path, &size)) {
        exe.assign(path, size);
        const size_t slash = exe.find_last_of("\\/");
        if (slash != std::string::npos) exe.erase(0, slash + 1);
    }
    CloseHandle(process);
    return exe;
}

} // namespace

TTypingPlaceWatch::TTypingPlaceWatch(std::function<void()> changed) : changed_(std::move(changed))
{
    WNDCLASSA cls = {};
    cls.lpfnWndProc = WatchProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = kWatchClass;
    RegisterClassA(&cls);
    // A top-level window that is never shown: session notices go to such.
    const HWND window =
        CreateWindowExA(0, kWatchClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, cls.hInstance, nullptr);
    window_ = window;
    gWatch = this;
    gWatchWindow = window;
    hook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, ForegroundChanged, 0,
                            0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (window)
        if (const auto reg = SessionFunction<TRegisterNotices>("WTSRegisterSessionNotification"))
            sessionNotices_ = reg(window, kThisSession);
}

TTypingPlaceWatch::~TTypingPlaceWatch()
{
    if (hook_) UnhookWinEvent(static_cast<HWINEVENTHOOK>(hook_));
    const HWND window = static_cast<HWND>(window_);
    if (sessionNotices_)
        if (const auto unreg = SessionFunction<TUnregisterNotices>("WTSUnRegisterSessionNotification"))
            unreg(window);
    gWatch = nullptr;
    gWatchWindow = nullptr;
    if (window) DestroyWindow(window);
}

void TTypingPlaceWatch::RecheckWhileWaiting(unsigned periodMs)
{
    const HWND window = static_cast<HWND>(window_);
    if (!window) return;
    if (periodMs > 0)
        SetTimer(window, kRecheckTimer, periodMs, nullptr);
    else
        KillTimer(window, kRecheckTimer);
}

long long TTypingPlaceWatch::Handle(unsigned message, unsigned long long wparam)
{
    if (message == kSessionChange) {
        if (wparam == kSessionLock) locked_ = true;
        if (wparam != kSessionUnlock) return 0;
        locked_ = false;
    }
    try {
        if (changed_) changed_();
    } catch (const std::exception& e) {
        // As a packet's failure is told from any other handler.
        Application->HandleException(e);
    }
    return 0;
}

TTypingPlace TTypingPlaceWatch::Now(bool withFacts) const
{
    TTypingPlace place;
    place.UserDesktop = !locked_ && UserDesktopIsInput();
    const HWND window = GetForegroundWindow();
    place.Window = window;
    if (!window) return place;
    place.Ours = IsSerWedgeWindow(window);
    if (!place.Ours && withFacts) place.Facts = FactsOf(window);
    return place;
}

void* TTypingPlaceWatch::WindowInFront()
{
    return GetForegroundWindow();
}

TWindowFacts TTypingPlaceWatch::FactsOf(void* window)
{
    TWindowFacts facts;
    const HWND hwnd = static_cast<HWND>(window);
    char caption[512] = {};
    const int length = GetWindowTextA(hwnd, caption, sizeof(caption));
    facts.Caption.assign(caption, length > 0 ? static_cast<size_t>(length) : 0);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != 0) facts.Exe = ExeOf(pid);
    return facts;
}

void* TTypingPlaceWatch::LastOtherWindow()
{
    return gLastOther && IsWindow(gLastOther) ? gLastOther : nullptr;
}

bool TTypingPlaceWatch::WindowOpen(const void* window)
{
    return IsWindow(static_cast<HWND>(const_cast<void*>(window)));
}
