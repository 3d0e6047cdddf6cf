/*
 * Routes the notifications of child windows to handlers found by window handle, and builds the
 * control and container classes on that. CreateHandle makes the window, registers its handlers and
 * then enters the control in its parent, which lays it out. Later messages come in through
 * HandleContainerMessage, go to DispatchChildMessage and end in the control's virtual methods. The
 * handlers hold a bare pointer to their control, so they have to be unregistered before the
 * control goes. A container's flag aligning_ keeps layouts from nesting and stops them for good
 * once its children are released.
 */
#include "components/forms/control_win.h"

#include <algorithm>
#include <unordered_map>

#include "components/core/exception_handler.h"

namespace {

// What one child window answers to. An empty function means that the child does not take that kind
// of message, and dispatch then reports it as not handled.
struct ChildHandlers {
    std::function<void(WORD code, WORD id)> command;
    TNotifyHandler notify;
    std::function<HBRUSH(HDC dc)> ctlColor;
};

std::unordered_map<HWND, ChildHandlers>& Handlers()
{
    static std::unordered_map<HWND, ChildHandlers> handlers;
    return handlers;
}

// Child window identifiers; the first ones are left to dialog conventions
// (IDOK, IDCANCEL, ...).
WORD NextControlId()
{
    // Runs from 1000 to 0xFFFE and then starts again at 1000, so a value can recur in a long run.
    // Dispatch goes by window handle and is not affected.
    static WORD next = 1000;
    if (next == 0xFFFF) next = 1000;
    return next++;
}

// Owns the font only when CreateFontIndirectA made it; the stock font used as a fallback is not
// deleted. Copying is ruled out because two holders would delete the same font.
class FontHolder {
public:
    FontHolder()
    {
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            font_ = CreateFontIndirectA(&metrics.lfMessageFont);
            owned_ = font_ != nullptr;
        }
        if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    ~FontHolder()
    {
        if (owned_) DeleteObject(font_);
    }
    FontHolder(const FontHolder&) = delete;
    FontHolder& operator=(const FontHolder&) = delete;
    HFONT Font() const { return font_; }

private:
    HFONT font_ = nullptr;
    bool owned_ = false;
};

} // namespace

// Wraps the handler to drop the control identifier, which TCommandHandler does not take. An empty
// handler clears the command entry and leaves the notify and colour handlers of the child as they
// are.
void RegisterCommandHandler(HWND child, TCommandHandler handler)
{
    if (!child) return;
    if (handler)
        Handlers()[child].command = [h = std::move(handler)](WORD code, WORD) { h(code); };
    else
        Handlers()[child].command = nullptr;
}

void RegisterNotifyHandler(HWND child, TNotifyHandler handler)
{
    if (!child) return;
    Handlers()[child].notify = std::move(handler);
}

void UnregisterChildHandlers(HWND child)
{
    Handlers().erase(child);
}

// Walks the whole map, going on from the iterator that erase returns, since the erased one is no
// longer valid.
void ForgetDestroyedChildren()
{
    auto& handlers = Handlers();
    for (auto it = handlers.begin(); it != handlers.end();) {
        if (!IsWindow(it->first))
            it = handlers.erase(it);
        else
            ++it;
    }
}

// Finds the sender's handle, which sits in lParam or, for WM_NOTIFY, in the header it points to,
// and runs the matching handler. A false return leaves result untouched and the message to the
// caller.
bool DispatchChildMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND child = nullptr;
    switch (msg) {
    case WM_COMMAND: child = reinterpret_cast<HWND>(lParam); break;
    case WM_NOTIFY:
        if (lParam) child = reinterpret_cast<NMHDR*>(lParam)->hwndFrom;
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: child = reinterpret_cast<HWND>(lParam); break;
    default: return false;
    }
    // A WM_COMMAND from a menu or an accelerator carries no window handle and ends here.
    if (!child) return false;
    auto it = Handlers().find(child);
    if (it == Handlers().end()) return false;

    // Copies: a handler may unregister (or destroy) the child.
    ChildHandlers handlers = it->second;
    try {
        if (msg == WM_COMMAND) {
            if (!handlers.command) return false;
            handlers.command(HIWORD(wParam), LOWORD(wParam));
            result = 0;
            return true;
        }
        if (msg == WM_NOTIFY) {
            if (!handlers.notify) return false;
            result = handlers.notify(reinterpret_cast<NMHDR*>(lParam));
            return true;
        }
        if (!handlers.ctlColor) return false;
        HBRUSH brush = handlers.ctlColor(reinterpret_cast<HDC>(wParam));
        if (!brush) return false;
        result = reinterpret_cast<LRESULT>(brush);
        return true;
    } catch (...) {
        // The exception must not travel on through the system's window procedure call, so it is
        // dealt with here and the message counts as taken, with result 0.
        HandleCurrentException();
        result = 0;
        return true;
    }
}

HFONT DefaultFont()
{
    static FontHolder holder;
    return holder.Font();
}

int ScreenPixelsPerInch()
{
    HDC dc = GetDC(nullptr);
    if (!dc) return 96;
    int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return ppi > 0 ? ppi : 96;
}

SIZE TextExtent(const std::string& text)
{
    SIZE size{0, 0};
    HDC dc = GetDC(nullptr);
    if (!dc) return size;
    HGDIOBJ old = SelectObject(dc, DefaultFont());
    // Empty text still gets the height of one line, with width 0, so that a layout built on it
    // does not collapse.
    if (text.empty()) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        size.cy = tm.tmHeight;
    } else {
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

// DT_CALCRECT makes DrawTextA measure into rc without drawing. Empty text goes to TextExtent,
// which gives it the height of a line.
SIZE CaptionExtent(const std::string& text, bool accelChar)
{
    if (text.empty()) return TextExtent(text);
    SIZE size{0, 0};
    HDC dc = GetDC(nullptr);
    if (!dc) return size;
    HGDIOBJ old = SelectObject(dc, DefaultFont());
    RECT rc{0, 0, 0, 0};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rc,
              DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | (accelChar ? 0u : static_cast<UINT>(DT_NOPREFIX)));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    size.cx = rc.right - rc.left;
    size.cy = rc.bottom - rc.top;
    return size;
}

std::vector<std::string> TStrings::ToVector() const
{
    std::vector<std::string> result;
    for (int i = 0; i < Count(); ++i) result.push_back(Strings(i));
    return result;
}

// --- TControl ------------------------------------------------------------------

TControl::TControl(TComponent* owner, TWinControl* parent) : TComponent(owner), parent_(parent) {}

// The handlers go first, because DestroyWindow sends messages and the derived part of the object
// is already gone. After ParentDestroyed both handle_ and parent_ are null, and nothing is left to
// do here.
TControl::~TControl()
{
    if (handle_) {
        UnregisterChildHandlers(handle_);
        HWND handle = handle_;
        handle_ = nullptr;
        if (parent_) DestroyWindow(handle);
    }
    if (parent_) parent_->RemoveControl(this);
}

// The handlers are registered after the window exists, so notifications sent during its creation
// reach none. When creation fails, the control keeps a null handle and is not entered in the
// parent's list.
void TControl::CreateHandle(const char* className, const char* text, DWORD style, DWORD exStyle)
{
    HWND parentWindow = parent_ ? parent_->Handle() : nullptr;
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    if (visible_) style |= WS_VISIBLE;
    handle_ = CreateWindowExA(exStyle, className, text, style, left_, top_, width_, height_, parentWindow,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(NextControlId())),
                              GetModuleHandleA(nullptr), nullptr);
    if (!handle_) return;
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
    ChildHandlers& handlers = Handlers()[handle_];
    handlers.command = [this](WORD code, WORD id) { WMCommand(code, id); };
    handlers.notify = [this](NMHDR* header) { return WMNotify(header); };
    handlers.ctlColor = [this](HDC dc) {
        HBRUSH brush = nullptr;
        return CtlColor(dc, brush) ? brush : nullptr;
    };
    // Comes last because it runs a layout at once, which needs the new handle to move the window.
    if (parent_) parent_->InsertControl(this);
}

// Negative sizes become 0. For an aligned control the parent's layout then overrides part of this:
// a visible alTop child keeps its height but gets its position and width from the container.
void TControl::SetBounds(int left, int top, int width, int height)
{
    StoreBounds(left, top, std::max(0, width), std::max(0, height));
    ApplyBounds();
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::StoreBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TControl::ApplyBounds()
{
    if (handle_) SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetAlign(TAlign value)
{
    if (align_ == value) return;
    align_ = value;
    if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool value)
{
    if (visible_ == value) return;
    visible_ = value;
    // SW_SHOWNA shows the window without activating it.
    if (handle_) ShowWindow(handle_, value ? SW_SHOWNA : SW_HIDE);
    if (parent_) parent_->Realign();
}

bool TControl::Enabled() const
{
    return handle_ ? IsWindowEnabled(handle_) != FALSE : false;
}

void TControl::SetEnabled(bool value)
{
    if (handle_) EnableWindow(handle_, value);
}

void TControl::SetFocus()
{
    if (handle_) ::SetFocus(handle_);
}

// MulDiv rounds to the nearest integer: a width of 75 scaled by 120 / 96 is 93.75 and becomes 94.
// The bounds are stored directly rather than through SetBounds, so no parent layout runs for each
// control.
void TControl::ScaleBy(int multiplier, int divider)
{
    if (divider <= 0 || multiplier == divider) return;
    StoreBounds(MulDiv(left_, multiplier, divider), MulDiv(top_, multiplier, divider),
                MulDiv(width_, multiplier, divider), MulDiv(height_, multiplier, divider));
    ApplyBounds();
}

void TControl::WMCommand(WORD, WORD) {}

LRESULT TControl::WMNotify(NMHDR*)
{
    return 0;
}

bool TControl::CtlColor(HDC, HBRUSH&)
{
    return false;
}

// Does not destroy the window, which goes with the parent's. Clearing both pointers keeps the
// later destructor from touching either.
void TControl::ParentDestroyed()
{
    if (handle_) UnregisterChildHandlers(handle_);
    handle_ = nullptr;
    parent_ = nullptr;
}

// --- TWinControl ---------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {}

// Has to run before the base destructor, which may destroy this window and the child windows with
// it.
TWinControl::~TWinControl()
{
    ReleaseChildren();
}

// The list is emptied by the swap before any child is told. Nested containers release their own
// children first, as those windows vanish too. aligning_ stays true afterwards.
void TWinControl::ReleaseChildren()
{
    aligning_ = true;
    std::vector<TControl*> children;
    children.swap(controls_);
    for (TControl* child : children) {
        if (TWinControl* container = child->AsWinControl()) container->ReleaseChildren();
        child->ParentDestroyed();
    }
}

void TWinControl::InsertControl(TControl* control)
{
    controls_.push_back(control);
    Realign();
}

void TWinControl::RemoveControl(TControl* control)
{
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    Realign();
}

int TWinControl::ClientWidth() const
{
    RECT rc{};
    if (Handle()) GetClientRect(Handle(), &rc);
    return rc.right - rc.left;
}

int TWinControl::ClientHeight() const
{
    RECT rc{};
    if (Handle()) GetClientRect(Handle(), &rc);
    return rc.bottom - rc.top;
}

// Stacks the alTop children, reports their total height, then gives the rest to alClient. With
// visible alTop heights of 25 and 17 in a client area 100 high, y ends at 42 and the alClient
// child gets a height of 58. Moving windows can send WM_SIZE and lead back here; aligning_ turns
// such a nested call away.
void TWinControl::Realign()
{
    if (!Handle() || aligning_) return;
    aligning_ = true;
    int width = ClientWidth();
    int y = 0;
    for (TControl* c : controls_) {
        if (!c->visible_ || c->align_ != alTop) continue;
        c->StoreBounds(0, y, width, c->height_);
        c->ApplyBounds();
        // Read after ApplyBounds, which may store a different height, as a combo box does when its
        // font decides it.
        y += c->height_;
    }
    try {
        AlignedHeightChanged(y);
    } catch (...) {
        // Without this reset an exception would leave layout switched off for the container.
        aligning_ = false;
        throw;
    }
    // Read only now because AlignedHeightChanged may have resized the container.
    int height = ClientHeight();
    for (TControl* c : controls_) {
        if (!c->visible_ || c->align_ != alClient) continue;
        c->StoreBounds(0, y, width, std::max(0, height - y));
        c->ApplyBounds();
    }
    aligning_ = false;
}

// Holds layout back while the container and its children are only partly scaled, then runs it
// once. The earlier flag is restored rather than cleared, so a call made during a layout or after
// StopLayout does not switch layout on again.
void TWinControl::ScaleBy(int multiplier, int divider)
{
    if (divider <= 0 || multiplier == divider) return;
    bool wasAligning = aligning_;
    aligning_ = true;
    TControl::ScaleBy(multiplier, divider);
    ScaleChildren(multiplier, divider);
    aligning_ = wasAligning;
    Realign();
}

void TWinControl::ScaleChildren(int multiplier, int divider)
{
    for (TControl* c : controls_) c->ScaleBy(multiplier, divider);
    if (!Handle()) return;
    // Child windows of other code (a port box) are scaled in place.
    std::vector<HWND> foreign;
    // The handles are gathered before any window is moved, so the walk through the siblings is
    // finished by then.
    for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        bool ours = std::any_of(controls_.begin(), controls_.end(),
                                [child](const TControl* c) { return c->Handle() == child; });
        if (!ours) foreign.push_back(child);
    }
    for (HWND child : foreign) {
        RECT rc{};
        GetWindowRect(child, &rc);
        // GetWindowRect gives screen coordinates, while SetWindowPos places a child in its
        // parent's client coordinates; both corners are converted.
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&rc), 2);
        int height = rc.bottom - rc.top;
        char className[32] = {};
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "ComboBox") == 0) {
            // The window height of a combo box is that of the dropped list;
            // the closed box follows its font.
            RECT dropped{};
            if (SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)))
                height = dropped.bottom - dropped.top;
        }
        SetWindowPos(child, nullptr, MulDiv(rc.left, multiplier, divider),
                     MulDiv(rc.top, multiplier, divider), MulDiv(rc.right - rc.left, multiplier, divider),
                     MulDiv(height, multiplier, divider), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TWinControl::AlignedHeightChanged(int) {}

// Children get the first chance at the message. WM_SIZE leads to a new layout, and a false return
// leaves the message to the calling window procedure.
bool TWinControl::HandleContainerMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (DispatchChildMessage(msg, wParam, lParam, result)) return true;
    if (msg == WM_SIZE) {
        Realign();
        result = 0;
        return true;
    }
    return false;
}
