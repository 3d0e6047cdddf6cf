/*
 * Shows static text that is resized to fit its caption. Setters that can alter the extent end in
 * AdjustSize, which measures the stored caption, not the window's text. The colour goes another
 * way: SetFontColor stores it and asks for a repaint, and CtlColor then supplies it.
 */
#include "components/forms/label_win.h"

TLabel::TLabel(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    // An empty label is 0 wide but already one text line high.
    StoreBounds(0, 0, 0, TextExtent("").cy);
    CreateHandle("STATIC", "", SS_LEFT | SS_NOPREFIX, 0);
}

void TLabel::SetCaption(const std::string& value)
{
    caption_ = value;
    if (Handle()) SetWindowTextA(Handle(), value.c_str());
    AdjustSize();
}

void TLabel::SetAutoSize(bool value)
{
    autoSize_ = value;
    AdjustSize();
}

void TLabel::SetShowAccelChar(bool value)
{
    showAccelChar_ = value;
    if (Handle()) {
        LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
        // SS_NOPREFIX makes '&' an ordinary character, so the bit is the reverse of value.
        style = value ? style & ~static_cast<LONG_PTR>(SS_NOPREFIX) : style | SS_NOPREFIX;
        SetWindowLongPtrA(Handle(), GWL_STYLE, style);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
    AdjustSize();
}

void TLabel::AdjustSize()
{
    if (!autoSize_) return;
    SIZE size = CaptionExtent(caption_, showAccelChar_);
    SetBounds(Left(), Top(), size.cx, size.cy);
}

void TLabel::ScaleBy(int multiplier, int divider)
{
    TControl::ScaleBy(multiplier, divider);
    AdjustSize();
}

void TLabel::SetFontColor(COLORREF value)
{
    fontColor_ = value;
    if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

bool TLabel::CtlColor(HDC dc, HBRUSH& brush)
{
    if (fontColor_ == CLR_INVALID) return false;
    SetTextColor(dc, fontColor_);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // A system colour brush belongs to the system and must not be deleted.
    brush = GetSysColorBrush(COLOR_BTNFACE);
    return true;
}
