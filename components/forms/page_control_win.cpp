/*
 * Runs a tab control whose pages are panels, and steers Tab and the page keys in forms that hold
 * one. active_ is the page shown: SetActivePageIndex and Step pass it to the tab row, WMNotify
 * reads it from there after the user's choice, and all of them end in ShowActive. The static key
 * functions find their control through a list that the constructor fills and the destructor
 * clears. The page rectangles are asked from the tab row again after a change of size, scale or
 * number of pages.
 */
#include "components/forms/page_control_win.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Live page controls of all forms, in order of creation. The key functions compare root windows to
// pick the one in the message's form.
std::vector<TPageControl*>& PageControls()
{
    static std::vector<TPageControl*> controls;
    return controls;
}

} // namespace

TPageControl::TPageControl(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent)
{
    StoreBounds(0, 0, 289, 193);
    CreateHandle(WC_TABCONTROLA, "", WS_TABSTOP | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    PageControls().push_back(this);
}

TPageControl::~TPageControl()
{
    std::erase(PageControls(), this);
}

TPanel* TPageControl::AddPage(const std::string& title)
{
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(title.c_str());
    const int index = PageCount();
    if (Handle())
        SendMessageA(Handle(), TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    auto* page = new TPanel(this, this);
    page->SetVisible(false);
    // The page must be in pages_ before SetActivePageIndex(0) below, which ignores an index not
    // less than PageCount().
    pages_.push_back(page);
    PlacePages();
    if (active_ < 0) SetActivePageIndex(0);
    return page;
}

std::string TPageControl::PageTitle(int index) const
{
    char text[256] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!Handle() ||
        !SendMessageA(Handle(), TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
        return {};
    return text;
}

void TPageControl::SetActivePageIndex(int index)
{
    if (index < 0 || index >= PageCount()) return;
    active_ = index;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so WMNotify is not entered and OnChange stays silent.
    if (Handle() && SendMessageA(Handle(), TCM_GETCURSEL, 0, 0) != index)
        SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowActive();
}

int TPageControl::PageOf(HWND window) const
{
    for (int i = 0; i < PageCount(); ++i) {
        HWND page = pages_[static_cast<size_t>(i)]->Handle();
        if (window && page && (window == page || IsChild(page, window))) return i;
    }
    return -1;
}

void TPageControl::ShowActive()
{
    // The new page first, so that the focus in the old one is not handed
    // to the tab row on the way.
    if (active_ >= 0) pages_[static_cast<size_t>(active_)]->Show();
    for (int i = 0; i < PageCount(); ++i)
        if (i != active_) pages_[static_cast<size_t>(i)]->Hide();
}

SIZE TPageControl::SizeForPages(int width, int height) const
{
    // With TRUE the message turns a page rectangle into the control's. Left and top may become
    // negative, so the size is the difference of the edges.
    RECT rc{0, 0, width, height};
    if (Handle()) SendMessageA(Handle(), TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
    return {rc.right - rc.left, rc.bottom - rc.top};
}

SIZE TPageControl::PageSize() const
{
    RECT rc{0, 0, Width(), Height()};
    if (Handle()) SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
    // A control smaller than its tab row and frame would give negative sizes; they become 0.
    return {std::max(0L, rc.right - rc.left), std::max(0L, rc.bottom - rc.top)};
}

void TPageControl::PlacePages()
{
    RECT rc{0, 0, Width(), Height()};
    if (Handle()) SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
    for (TPanel* page : pages_)
        page->SetBounds(rc.left, rc.top, std::max(0L, rc.right - rc.left), std::max(0L, rc.bottom - rc.top));
}

void TPageControl::ApplyBounds()
{
    TWinControl::ApplyBounds();
    PlacePages();
}

void TPageControl::ScaleBy(int multiplier, int divider)
{
    TWinControl::ScaleBy(multiplier, divider);
    PlacePages();
}

LRESULT TPageControl::WMNotify(NMHDR* header)
{
    if (header->code == TCN_SELCHANGE) {
        active_ = static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
        ShowActive();
        if (OnChange) OnChange(this);
    }
    return 0;
}

void TPageControl::Step(int step)
{
    const int count = PageCount();
    if (count == 0) return;
    // Adding count keeps the remainder from being negative: from page 0 of 3, step -1 gives (-1 +
    // 3) % 3 = 2.
    SetActivePageIndex(((active_ + step) % count + count) % count);
    HWND page = pages_[static_cast<size_t>(active_)]->Handle();
    HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
    // A page without a field that takes Tab yields nothing inside it; the focus then goes to the
    // tab row.
    if (first && IsChild(page, first)) {
        HWND root = GetAncestor(Handle(), GA_ROOT);
        SendMessageA(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    } else {
        ::SetFocus(Handle());
    }
    // SetActivePageIndex does not run OnChange, so the key path does it here, after the focus has
    // moved.
    if (OnChange) OnChange(this);
}

bool TPageControl::IsPageControlKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || !msg.hwnd) return false;
    if (msg.wParam != VK_TAB && msg.wParam != VK_NEXT && msg.wParam != VK_PRIOR) return false;
    if (GetKeyState(VK_MENU) < 0) return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (!ctrl && msg.wParam != VK_TAB) return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    for (TPageControl* control : PageControls()) {
        HWND wnd = control->Handle();
        if (!wnd || GetAncestor(wnd, GA_ROOT) != root || !IsWindowVisible(wnd)) continue;
        if (ctrl) {
            // With fewer than two pages there is nothing to turn; another page control in the same
            // form may still take the key.
            if (control->PageCount() < 2) continue;
            control->Step(msg.wParam == VK_PRIOR || (msg.wParam == VK_TAB && shift) ? -1 : 1);
            return true;
        }
        // Tab, unless the focused control takes it: the form moves the
        // focus (NextTabItem, through WM_NEXTDLGCTL).
        HWND focus = GetFocus();
        if (focus &&
            (SendMessageA(focus, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&msg)) & DLGC_WANTTAB))
            return false;
        // With a last argument of 0 the first one is a direction, non-zero for backwards; Step
        // passes TRUE there to name a window instead.
        SendMessageA(root, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        return true;
    }
    return false;
}

HWND TPageControl::NextTabItem(HWND dialog, HWND focus, bool previous)
{
    // The system's choice stands unless a shown page control of this dialog needs one of the three
    // detours below.
    HWND target = GetNextDlgTabItem(dialog, focus, previous);
    for (TPageControl* control : PageControls()) {
        HWND strip = control->Handle();
        if (!strip || !IsChild(dialog, strip) || !IsWindowVisible(strip) || control->active_ < 0) continue;
        HWND page = control->pages_[static_cast<size_t>(control->active_)]->Handle();
        HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
        const bool firstInPage = first && IsChild(page, first);
        const bool focusInPage = focus && IsChild(page, focus);
        if (!previous && focus == strip && firstInPage) return first;
        // Only the page's first field leads back to the tab row; from later fields the system's
        // choice is kept.
        if (previous && focusInPage && focus == first) return strip;
        // Into the page from outside: the tab row comes first.
        if (!previous && target && IsChild(page, target) && !focusInPage && focus != strip) return strip;
    }
    return target;
}
