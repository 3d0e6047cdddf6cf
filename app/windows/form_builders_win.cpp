#include "app/windows/form_builders_win.h"

#include <windows.h>

namespace {

const COLORREF kMessageColor = RGB(192, 0, 0);
// A field's caption stands this much lower than the field: their texts
// share a line.
constexpr int kFieldLabelOffset = 3;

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
    label->SetAutoSize(false);
    label->SetBounds(left, top, width, height);
    label->SetFontColor(kMessageColor);
    return label;
}
