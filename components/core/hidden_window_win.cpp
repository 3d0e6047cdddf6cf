/*
 * Gives a component a hidden window whose procedure can find the component again. The constructor
 * registers the class, creates the window and only then stores the owner in it, so messages sent
 * during creation find no owner. Destroy goes the other way round, clearing the owner before the
 * window. Both must happen on the same thread, since Windows lets only the creating thread destroy
 * a window.
 */
#include "components/core/hidden_window_win.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

bool RegisterWindowClassOnce(const char* className, WNDPROC proc, HCURSOR cursor, HBRUSH background)
{
    // Timer hosts may be made on other threads than the main one.
    static std::mutex mutex;
    static std::set<std::string> registered;
    const std::lock_guard<std::mutex> lock(mutex);
    if (registered.count(className)) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    // A class that already exists counts as success and keeps the procedure it was registered
    // with. A real failure is not remembered, so the next call tries again.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    registered.insert(className);
    return true;
}

void SetWindowOwner(HWND wnd, void* owner)
{
    if (wnd) SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
}

THiddenWindow::THiddenWindow(const char* className, WNDPROC proc, void* owner, TKind kind)
{
    if (!RegisterWindowClassOnce(className, proc)) return;
    if (kind == TKind::MessageOnly)
        wnd_ = CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    else
        wnd_ = CreateWindowExA(WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    SetWindowOwner(wnd_, owner);
}

THiddenWindow::~THiddenWindow()
{
    Destroy();
}

// Only the handle moves. The owner pointer inside the window stays as it was, so the owner itself
// must keep its address.
THiddenWindow::THiddenWindow(THiddenWindow&& other) noexcept : wnd_(std::exchange(other.wnd_, nullptr)) {}

THiddenWindow& THiddenWindow::operator=(THiddenWindow&& other) noexcept
{
    if (this != &other) {
        Destroy();
        wnd_ = std::exchange(other.wnd_, nullptr);
    }
    return *this;
}

void THiddenWindow::Destroy()
{
    if (!wnd_) return;
    // Messages that destruction sends no longer reach the owner.
    SetWindowOwner(wnd_, nullptr);
    DestroyWindow(wnd_);
    wnd_ = nullptr;
}
