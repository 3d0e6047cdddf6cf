// The Options window on a 1024 x 768 screen, at the resolution the runner
// gives (96 and 120 pixels per inch): it fits the work area with OK and
// Cancel in view, wherever the taskbar stands; every caption, measured in
// its own font, ends before its field begins; the number fields hold their
// largest values. Run by CTest as options_layout_test (96) and
// options_layout_test_120dpi.

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/windows/UF_Options_win.h"

namespace {

// The screen and resolution the runner was asked for; a test that needs
// them skips (and so fails a strict run) on any other display.
bool OnTheScreenAsked()
{
    const char* screen = std::getenv("SERWEDGE_SCREEN");
    return screen && std::string(screen) == "1024x768" && GetSystemMetrics(SM_CXSCREEN) == 1024 &&
           GetSystemMetrics(SM_CYSCREEN) == 768;
}

int AskedDpi()
{
    const char* dpi = std::getenv("SERWEDGE_DPI");
    return dpi ? std::atoi(dpi) : 96;
}

RECT WindowRect(HWND wnd)
{
    RECT rc{};
    GetWindowRect(wnd, &rc);
    return rc;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Text(const RECT& rc)
{
    return "(" + std::to_string(rc.left) + "," + std::to_string(rc.top) + ")-(" + std::to_string(rc.right) +
           "," + std::to_string(rc.bottom) + ")";
}

// The width of text drawn in the font of window, as the window draws it
// (a static control without SS_NOPREFIX takes '&' for an access key).
int DrawnWidth(HWND window, const std::string& text, bool prefix)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
    RECT rc{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rc,
              DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | (prefix ? 0u : static_cast<UINT>(DT_NOPREFIX)));
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return rc.right - rc.left;
}

std::string WindowTextOf(HWND wnd)
{
    char text[512] = {};
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

class WorkArea {
public:
    WorkArea() { SystemParametersInfoA(SPI_GETWORKAREA, 0, &saved_, 0); }
    ~WorkArea() { SystemParametersInfoA(SPI_SETWORKAREA, 0, &saved_, 0); }
    void Set(RECT area) { SystemParametersInfoA(SPI_SETWORKAREA, 0, &area, 0); }

private:
    RECT saved_{};
};

TEST(OptionsLayout, TheWindowFitsTheWorkAreaWithOkAndCancelInViewWhereverTheTaskbarIs)
{
    if (!OnTheScreenAsked()) GTEST_SKIP() << "wants a 1024x768 screen (the runner's --screen 1024x768)";
    ASSERT_EQ(ScreenPixelsPerInch(), AskedDpi());
    // A taskbar 40 pixels high (48 at 125 %) at the bottom, at the top, and
    // one as wide on the left; and no taskbar.
    const int bar = MulDiv(40, AskedDpi(), 96);
    const RECT areas[] = {
        {0, 0, 1024, 768 - bar}, {0, bar, 1024, 768}, {bar * 2, 0, 1024, 768}, {0, 0, 1024, 768}};
    WorkArea workArea;
    for (const RECT& area : areas) {
        workArea.Set(area);
        SCOPED_TRACE("work area " + Text(area));
        TF_Options o{TSettings()};
        o.Show();
        const RECT window = WindowRect(o.Handle());
        EXPECT_TRUE(Inside(window, area)) << Text(window);
        // In the middle (to a pixel of rounding).
        EXPECT_LE(std::abs((window.left - area.left) - (area.right - window.right)), 1) << Text(window);
        EXPECT_LE(std::abs((window.top - area.top) - (area.bottom - window.bottom)), 1) << Text(window);
        for (TButton* button : {o.btnOK, o.btnCancel}) {
            EXPECT_TRUE(IsWindowVisible(button->Handle()));
            EXPECT_TRUE(Inside(WindowRect(button->Handle()), window)) << Text(WindowRect(button->Handle()));
        }
        // Every page fits: its rows end inside it.
        for (int i = 0; i < o.PageCount(); ++i) {
            const RECT page = WindowRect(o.pcPages->Page(i)->Handle());
            for (const TFieldPage::TRow& row : o.Page(i).Rows()) {
                EXPECT_TRUE(Inside(WindowRect(row.Field->Handle()), page)) << o.pcPages->PageTitle(i);
                if (row.Message) {
                    EXPECT_TRUE(Inside(WindowRect(row.Message->Handle()), page));
                }
            }
        }
        o.Hide();
    }
}

// Each caption of a page against its field; check boxes against their own
// text. On every page and in the Try it rows.
void ExpectCaptionsClearOfFields(const TFieldPage& page, const std::string& name)
{
    for (const TFieldPage::TRow& row : page.Rows()) {
        HWND field = row.Field->Handle();
        const RECT fieldRect = WindowRect(field);
        if (row.Message) {
            RECT overlap{};
            const RECT message = WindowRect(row.Message->Handle());
            EXPECT_FALSE(IntersectRect(&overlap, &message, &fieldRect))
                << name << ": a message covers its field";
        }
        char className[32] = {};
        GetClassNameA(field, className, sizeof className);
        if (lstrcmpiA(className, "Button") == 0) {
            // A check box or button: its text, and for a check box the box,
            // within it.
            const std::string text = WindowTextOf(field);
            const bool checkBox = (GetWindowLongPtrA(field, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
            const int needed =
                DrawnWidth(field, text, true) + (checkBox ? GetSystemMetrics(SM_CXMENUCHECK) : 0);
            EXPECT_LE(needed, fieldRect.right - fieldRect.left) << name << ": \"" << text << "\"";
        }
        for (TLabel* label : {row.Caption, row.Hint}) {
            if (!label) continue;
            HWND wnd = label->Handle();
            const std::string text = WindowTextOf(wnd);
            const bool prefix = (GetWindowLongPtrA(wnd, GWL_STYLE) & SS_NOPREFIX) == 0;
            const RECT rc = WindowRect(wnd);
            const int ends = rc.left + DrawnWidth(wnd, text, prefix);
            SCOPED_TRACE(name + ": \"" + text + "\" " + Text(rc) + ", field " + Text(fieldRect));
            // Not cut off by its own window.
            EXPECT_LE(ends, rc.right);
            if (rc.top < fieldRect.bottom && rc.bottom > fieldRect.top) {
                EXPECT_LT(ends, fieldRect.left) << "runs into its field";
            } else {
                EXPECT_LE(rc.bottom, fieldRect.top) << "a caption above its field";
            }
        }
    }
}

TEST(OptionsLayout, EveryCaptionMeasuredInItsFontEndsBeforeItsFieldBegins)
{
    ASSERT_EQ(ScreenPixelsPerInch(), AskedDpi());
    TF_Options o{TSettings()};
    o.Show();
    for (int i = 0; i < o.PageCount(); ++i) {
        o.pcPages->SetActivePageIndex(i);
        ExpectCaptionsClearOfFields(o.Page(i), o.pcPages->PageTitle(i));
    }
    ExpectCaptionsClearOfFields(o.TryItRows(), "Try it");
}

TEST(OptionsLayout, NumberFieldsHoldTheirLargestValue)
{
    TF_Options o{TSettings()};
    o.Show();
    const struct {
        TEdit* field;
        const char* largest;
    } numbers[] = {
        {o.edKeyDelay, "1000"},
        {o.method_->edPasteRestore, "600000"},
        {o.requests_->edRequestInterval, "86400000"},
        {o.requests_->edRequestTimeout, "86400000"},
        {o.requests_->edSkipRepeats, "86400000"},
    };
    for (const auto& n : numbers) {
        n.field->SetText(n.largest);
        RECT inner{};
        SendMessageA(n.field->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inner));
        EXPECT_GE(inner.right - inner.left, DrawnWidth(n.field->Handle(), n.largest, false)) << n.largest;
    }
    for (TComboBox* box : {o.cbxEncoding, o.method_->cbxTypingMethod}) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(box->Handle(), &info));
        for (int i = 0; i < box->Items().Count(); ++i) {
            const std::string item = box->Items().Strings(i);
            EXPECT_GE(info.rcItem.right - info.rcItem.left, DrawnWidth(info.hwndItem, item, false)) << item;
        }
    }
}

} // namespace
