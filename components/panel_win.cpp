/*
 * Gives TPanel its window. The first constructor registers the window class, and each one stores
 * its object in the window's user data, where the window procedure looks it up. Messages that come
 * while that slot is empty get the default handling.
 */
#include "components/panel_win.h"

namespace {

const char kPanelClass[] = "SerWedgePanel";

void RegisterPanelClass(WNDPROC proc)
{
    static const bool registered = [proc] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
        // A class brush given as a system colour is its index plus one, so index 0 can't read as
        // no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = kPanelClass;
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
}

} // namespace

TPanel::TPanel(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent)
{
    RegisterPanelClass(&TPanel::WndProc);
    StoreBounds(0, 0, 185, 41);
    CreateHandle(kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    if (Handle()) SetWindowLongPtrA(Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TPanel::~TPanel()
{
    // From here on the window procedure no longer reaches the object being destroyed.
    if (Handle()) SetWindowLongPtrA(Handle(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK TPanel::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCDESTROY) ForgetDestroyedChildren();
    auto* self = reinterpret_cast<TPanel*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (self && self->HandleContainerMessage(msg, wParam, lParam, result)) return result;
    return DefWindowProcA(wnd, msg, wParam, lParam);
}
