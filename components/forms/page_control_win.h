#pragma once
// Pages of a tab control, as the system's property sheets show them: a row
// of tabs, one page shown below it at a time. Each page is a panel of its
// own, a child of the control, placed in the tabs' display area; the
// hidden pages' controls take no part in Tab navigation.
//
// Keyboard, as in property sheets: Ctrl+Tab and Ctrl+PageDown go to the
// next page, Ctrl+Shift+Tab and Ctrl+PageUp to the one before (round at
// the ends), from anywhere in the form, and the first field of the page
// shown takes the focus; the arrow keys move between tabs while the tab
// row has the focus. The form's message loop passes every message to
// IsPageControlKey (through IsFormDialogMessage).
//
// Windows only; main thread.

#include <string>
#include <vector>

#include "components/forms/control_win.h"
#include "components/forms/panel_win.h"

class TPageControl : public TWinControl {
public:
    TPageControl(TComponent* owner, TWinControl* parent);
    ~TPageControl() override;
    const char* ClassName() const override { return "TPageControl"; }

    // A new page at the end, its tab captioned title.
    TPanel* AddPage(const std::string& title);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TPanel* Page(int index) const { return pages_.at(static_cast<size_t>(index)); }
    std::string PageTitle(int index) const;

    int ActivePageIndex() const { return active_; }
    // Shows that page (the focus stays where it is); OnChange does not run.
    void SetActivePageIndex(int index);
    // The page holding window (or nullptr).
    int PageOf(HWND window) const;

    // The control's size for pages of this size (the tabs and the frame
    // added).
    SIZE SizeForPages(int width, int height) const;
    // The size of a page for the control's present size.
    SIZE PageSize() const;

    // Runs after the user has shown another page (with the mouse or keys).
    TNotifyEvent OnChange;

    void ScaleBy(int multiplier, int divider) override;

    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp in a form with
    // a visible page control: the page changes, the focus goes to the first
    // field of the page, and the message is used up (true). Tab and
    // Shift+Tab there move the focus as NextTabItem says (the system's
    // dialog navigation would not stop at the tab row).
    static bool IsPageControlKey(const MSG& msg);

    // The control Tab (previous: Shift+Tab) moves to from focus in the form
    // dialog, as GetNextDlgTabItem, but with the tab row as a stop of its
    // own before the page shown: Tab on the tab row goes into the page, and
    // Shift+Tab on the page's first field back to the tab row; the system's
    // navigation would pass the tab row by or go round it.
    static HWND NextTabItem(HWND dialog, HWND focus, bool previous);

protected:
    void ApplyBounds() override;
    LRESULT WMNotify(NMHDR* header) override;

private:
    void PlacePages();
    void ShowActive();
    // Shows the page step pages on (round), focuses its first field and
    // tells OnChange.
    void Step(int step);

    std::vector<TPanel*> pages_;
    int active_ = -1;
};
