/*
 * Makes the controls the settings windows place by hand. Each maker creates its control with the
 * owner and parent it is given, sets the bounds from plain pixel numbers and hands the control
 * back, leaving the events for the caller to connect. A field's caption goes through the general
 * label maker with its top shifted, so a window can give caption and field the same row position.
 * Centring a form needs only its client size, so it works before the form is shown.
 */
#include "app/windows/form_builders_win.h"

#include <windows.h>

namespace {

const COLORREF kMessageColor = RGB(192, 0, 0);
// A field's caption stands this much lower than the field: their texts
// share a line.
constexpr int kFieldLabelOffset = 3;
constexpr int kAnswerButtonWidth = 75;

} // namespace

TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top)
{
    auto* label = new TLabel(owner, parent);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    return label;
}

TLabel* MakeFieldLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left,
                       int fieldTop)
{
    return MakeLabel(owner, parent, caption, left, fieldTop + kFieldLabelOffset);
}

TEdit* MakeEdit(TComponent* owner, TWinControl* parent, int left, int top, int width)
{
    auto* edit = new TEdit(owner, parent);
    edit->SetBounds(left, top, width, kEditHeight);
    return edit;
}

TLabel* MakeMessageLabel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
{
    auto* label = new TLabel(owner, parent);
    // Sizing to the text is turned off before the bounds are set, so the label keeps its size
    // while its caption is still empty.
    label->SetAutoSize(false);
    label->SetBounds(left, top, width, height);
    label->SetFontColor(kMessageColor);
    return label;
}

void MakeAnswerButtons(TComponent* owner, TWinControl* parent, int clientWidth, int margin, int top,
                       TButton*& ok, TButton*& cancel)
{
    ok = new TButton(owner, parent);
    ok->SetCaption("OK");
    // The gap between the buttons is margin - 2. With clientWidth 260 and margin 8, OK runs from
    // 96 to 171 and Cancel from 177 to 252.
    ok->SetBounds(clientWidth - 2 * kAnswerButtonWidth - 2 * margin + 2, top, kAnswerButtonWidth,
                  kAnswerButtonHeight);
    ok->SetDefault(true);
    cancel = new TButton(owner, parent);
    cancel->SetCaption("Cancel");
    cancel->SetBounds(clientWidth - kAnswerButtonWidth - margin, top, kAnswerButtonWidth,
                      kAnswerButtonHeight);
    cancel->SetCancel(true);
}

void CenterOnWorkArea(TForm& form, int clientWidth, int clientHeight)
{
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // The work area need not begin at 0,0, as with a taskbar at the left or the top, so its origin
    // is added to the centred offset.
    form.SetLeft(area.left + (area.right - area.left - clientWidth) / 2);
    form.SetTop(area.top + (area.bottom - area.top - clientHeight) / 2);
}
