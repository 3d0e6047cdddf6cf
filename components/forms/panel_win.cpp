/*
 * Creates a container window of its own class and links it to its TPanel, so that WndProc can
 * offer messages to the container code before DefWindowProcA.
 */
#include "components/forms/panel_win.h"

#include "components/core/hidden_window_win.h"

namespace {

const char kPanelClass[] = "SerWedgePanel";

} // namespace

TPanel::TPanel(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent)
{
    RegisterWindowClassOnce(kPanelClass, &TPanel::WndProc,
                            LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)), // IDC_ARROW
                            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    StoreBounds(0, 0, 185, 41);
    CreateHandle(kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    SetWindowOwner(Handle(), this);
}

TPanel::~TPanel()
{
    // From here on WndProc finds no owner and cannot call into an object being destroyed.
    SetWindowOwner(Handle(), nullptr);
}

LRESULT CALLBACK TPanel::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Comes before the owner lookup, as the destructor may already have cut the link.
    if (msg == WM_NCDESTROY) ForgetDestroyedChildren();
    auto* self = WindowOwner<TPanel>(wnd);
    LRESULT result = 0;
    if (self && self->HandleContainerMessage(msg, wParam, lParam, result)) return result;
    return DefWindowProcA(wnd, msg, wParam, lParam);
}
