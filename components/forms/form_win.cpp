/*
 * Runs the program's top-level windows. The constructor creates the window hidden, DoCreate scales
 * the layout and runs OnCreate, and from then on WndProc finds the object through the window's
 * user data and passes messages to HandleMessage. FormWindows lists the live forms, which is how
 * IsFormDialogMessage tells their messages from those of other windows. Neither that list nor the
 * terminator is locked, so both belong to the thread that runs the forms.
 */
#include "components/forms/form_win.h"

#include <vector>

#include "components/core/exception_handler.h"
#include "components/forms/page_control_win.h"

namespace {

const char kFormClass[] = "SerWedgeForm";
// The program's icon resource: the first icon group, named 1 by convention,
// which the shell also shows for the program file.
constexpr WORD kApplicationIconId = 1;

constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

std::function<void()>& Terminator()
{
    // Built on first use, so it is ready even for a call made while another file's globals are
    // being initialized.
    static std::function<void()> terminate;
    return terminate;
}

std::vector<HWND>& FormWindows()
{
    static std::vector<HWND> windows;
    return windows;
}

bool IsOurForm(HWND wnd)
{
    for (HWND w : FormWindows())
        if (w == wnd) return true;
    return false;
}

HICON LoadApplicationIcon(int size)
{
    // LR_SHARED leaves the icon to the system, so nobody may call DestroyIcon on it.
    return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kApplicationIconId),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

void RegisterFormClass(WNDPROC proc)
{
    // The initializer of a static runs once, so the first form registers the class for all later
    // ones. A failure is not tried again: CreateWindowExA then returns null and the form stays
    // without a handle.
    static const bool registered = [proc] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
        // A class background may be a system colour's index plus one in place of a real brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.hIcon = LoadApplicationIcon(GetSystemMetrics(SM_CXICON));
        wc.hIconSm = LoadApplicationIcon(GetSystemMetrics(SM_CXSMICON));
        wc.lpszClassName = kFormClass;
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
}

} // namespace

std::function<void()> SetApplicationTerminator(std::function<void()> terminate)
{
    std::function<void()> previous = std::move(Terminator());
    Terminator() = std::move(terminate);
    return previous;
}

bool IsFormDialogMessage(MSG& msg)
{
    if (!msg.hwnd) return false;
    // The root is looked up because the message usually belongs to a control, at whatever depth
    // inside the form.
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (!root || !IsOurForm(root)) return false;
    // Asked before IsDialogMessageA, which could otherwise take the key for itself.
    if (TPageControl::IsPageControlKey(msg)) return true;
    return IsDialogMessageA(root, &msg) != FALSE;
}

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr)
{
    RegisterFormClass(&TForm::WndProc);
    HWND wnd = CreateWindowExA(kFormExStyle, kFormClass, "", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                               240, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    SetHandle(wnd);
    if (wnd) {
        FormWindows().push_back(wnd);
        SetVisibleFlag(false);
        // Messages sent during creation did not reach HandleMessage, so the position the system
        // chose for CW_USEDEFAULT is read here.
        SyncBounds();
    }
}

TForm::~TForm()
{
    StopLayout();
    // The controls go while the window still exists, each taking its own
    // window; then the form's window.
    DestroyComponents();
    ReleaseChildren();
    HWND wnd = Handle();
    if (wnd) {
        // The list entry, the user data and the handle are cleared before DestroyWindow, so that
        // the messages it sends go to DefWindowProcA and not into an object that is half
        // destroyed.
        std::erase(FormWindows(), wnd);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
        SetHandle(nullptr);
        DestroyWindow(wnd);
    }
}

std::string TForm::Caption() const
{
    if (!Handle()) return std::string();
    int length = GetWindowTextLengthA(Handle());
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(Handle(), text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

void TForm::SetCaption(const std::string& value)
{
    if (Handle()) SetWindowTextA(Handle(), value.c_str());
}

void TForm::SetClientWidth(int value)
{
    if (!Handle()) return;
    RECT window{}, client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    // A client rectangle starts at 0, so its right is its width. A window 326 wide with a client
    // width of 320 has a frame of 6, and a value of 400 makes the window 406 wide.
    int frame = (window.right - window.left) - client.right;
    SetWindowPos(Handle(), nullptr, 0, 0, value + frame, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SyncBounds();
}

void TForm::SetClientHeight(int value)
{
    if (!Handle()) return;
    RECT window{}, client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    int frame = (window.bottom - window.top) - client.bottom;
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left, value + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SyncBounds();
}

void TForm::SetAutoSize(bool value)
{
    if (autoSize_ == value) return;
    autoSize_ = value;
    if (value) Realign();
}

void TForm::AlignedHeightChanged(int topAlignedHeight)
{
    // A new height brings WM_SIZE, which calls Realign again; the comparison ends that circle once
    // the height is right.
    if (autoSize_ && ClientHeight() != topAlignedHeight) SetClientHeight(topAlignedHeight);
}

bool TForm::Visible() const
{
    return Handle() && IsWindowVisible(Handle());
}

void TForm::SetVisible(bool value)
{
    if (!Handle()) return;
    SetVisibleFlag(value);
    if (value) {
        // SW_SHOW would leave a minimized window minimized, hence SW_RESTORE for that case.
        ShowWindow(Handle(), IsIconic(Handle()) ? SW_RESTORE : SW_SHOW);
        SetForegroundWindow(Handle());
    } else {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void TForm::Close()
{
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    if (mainForm_) {
        if (Terminator())
            Terminator()();
        else
            PostQuitMessage(0);
        return;
    }
    if (action == caMinimize)
        ShowWindow(Handle(), SW_MINIMIZE);
    else
        Hide();
}

void TForm::ScaleBy(int multiplier, int divider)
{
    if (divider <= 0 || multiplier == divider || !Handle()) return;
    // The target size is taken before anything moves, and the layout rests while the children are
    // scaled, so that they are not aligned to the old client size. At 144 pixels per inch a client
    // width of 320 becomes 320 * 144 / 96 = 480. The final Realign fits the scaled children to the
    // new size.
    int width = MulDiv(ClientWidth(), multiplier, divider);
    int height = MulDiv(ClientHeight(), multiplier, divider);
    StopLayout();
    ScaleChildren(multiplier, divider);
    ResumeLayout();
    SetClientWidth(width);
    SetClientHeight(height);
    Realign();
}

// To be called once, after the controls are built: nothing records that the layout has been
// scaled, so a second call at 144 pixels per inch would take a width of 320 to 480 and then to
// 720.
void TForm::DoCreate()
{
    if (Scaled) ScaleBy(ScreenPixelsPerInch(), 96);
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        HandleCurrentException();
    }
}

void TForm::SyncBounds()
{
    RECT window{};
    if (Handle() && GetWindowRect(Handle(), &window))
        StoreBounds(window.left, window.top, window.right - window.left, window.bottom - window.top);
}

LRESULT CALLBACK TForm::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    } else if (msg == WM_NCDESTROY) {
        // Done before the object is looked up, so it also happens when the destructor has already
        // cleared the user data.
        ForgetDestroyedChildren();
    }
    auto* self = reinterpret_cast<TForm*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    // The handle is set only after CreateWindowExA returns, so messages sent during creation get
    // the system's default treatment.
    if (!self || !self->Handle()) return DefWindowProcA(wnd, msg, wParam, lParam);
    return self->HandleMessage(msg, wParam, lParam);
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND wnd = Handle();
    LRESULT result = 0;
    switch (msg) {
    case WM_CLOSE: try { Close();
        } catch (...) {
            HandleCurrentException();
        }
        // DefWindowProcA would destroy the window on WM_CLOSE; returning here leaves its fate to
        // Close.
        return 0;
    case WM_SIZE:
    case WM_MOVE:
        SyncBounds();
        if (msg == WM_SIZE) Realign();
        return 0;
    case WM_SHOWWINDOW: SetVisibleFlag(wParam != FALSE); break;
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
        if (!OnSessionEnd) break;
        try {
            return OnSessionEnd(msg, wParam, lParam);
        } catch (...) {
            HandleCurrentException();
        }
        // After an exception the answer is still TRUE, so a failing handler does not hold up the
        // end of the session.
        return msg == WM_QUERYENDSESSION ? TRUE : 0;
    case DM_GETDEFID: {
        // Enter in the form clicks the default button, if there is one
        // (dialog navigation asks for it, as does a one-line edit).
        HWND button = GetDlgItem(wnd, IDOK);
        if (button && IsWindowEnabled(button) &&
            (GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return MAKELRESULT(IDOK, DC_HASDEFID);
        return 0;
    }
    case WM_NEXTDLGCTL: {
        // A multi-line edit passes Tab on; as in dialogs, an edit reached
        // so has its text selected.
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : TPageControl::NextTabItem(wnd, GetFocus(), wParam != 0);
        if (target) {
            ::SetFocus(target);
            // Only controls that report DLGC_HASSETSEL, as edits do, get EM_SETSEL; 0 to -1
            // selects the whole text.
            if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                SendMessageA(target, EM_SETSEL, 0, -1);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(wnd, focus)) lastFocus_ = focus;
        } else if (!HIWORD(wParam)) {
            // The remembered control may have been destroyed since, so it is checked before use;
            // failing that, the first tab stop gets the focus. Returning 0 keeps DefWindowProcA
            // from giving the focus to the form itself. A minimized window (nonzero high word) is
            // left to the default.
            HWND target = lastFocus_ && IsWindow(lastFocus_) && IsChild(wnd, lastFocus_)
                              ? lastFocus_
                              : GetNextDlgTabItem(wnd, nullptr, FALSE);
            if (target) ::SetFocus(target);
            return 0;
        }
        break;
    default:
        if (HandleContainerMessage(msg, wParam, lParam, result)) return result;
        break;
    }
    return DefWindowProcA(wnd, msg, wParam, lParam);
}
