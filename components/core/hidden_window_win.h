#pragma once
// The plumbing that a component with a window of its own needs: its window
// class registered once, a hidden window of that class made on the calling
// thread, and the component kept in the window (GWLP_USERDATA) so that the
// window procedure finds it. The window procedure receives no component
// while the window is being made or after the component has let it go;
// it then leaves the message to DefWindowProcA.

#include <windows.h>

// Registers className with proc, once per process; later calls with the same
// name do nothing. cursor and background are those of the class (none by
// default). False when the class could not be registered.
bool RegisterWindowClassOnce(const char* className, WNDPROC proc, HCURSOR cursor = nullptr,
                             HBRUSH background = nullptr);

// Keeps owner in wnd, for WindowOwner; nullptr lets go.
void SetWindowOwner(HWND wnd, void* owner);

// The owner kept in wnd, or nullptr.
template <class T>
T* WindowOwner(HWND wnd)
{
    return reinterpret_cast<T*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
}

// A hidden window of a component, destroyed with this object. Move-only.
class THiddenWindow {
public:
    // A message-only window receives the messages posted to it only; a
    // top-level one (invisible, not in the taskbar) also hears broadcasts
    // such as "TaskbarCreated".
    enum class TKind { MessageOnly, TopLevel };

    THiddenWindow() = default;
    // Registers className with proc (once), makes the window and keeps owner
    // in it. Handle() is nullptr when the window could not be made.
    THiddenWindow(const char* className, WNDPROC proc, void* owner, TKind kind = TKind::MessageOnly);
    ~THiddenWindow();
    THiddenWindow(THiddenWindow&& other) noexcept;
    THiddenWindow& operator=(THiddenWindow&& other) noexcept;
    THiddenWindow(const THiddenWindow&) = delete;
    THiddenWindow& operator=(const THiddenWindow&) = delete;

    HWND Handle() const { return wnd_; }

private:
    void Destroy();
    HWND wnd_ = nullptr;
};
