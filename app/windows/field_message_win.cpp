#include "app/windows/field_message_win.h"

#include <windows.h>

namespace {

const COLORREF kMessageColor = RGB(192, 0, 0);

} // namespace

TLabel* MakeFieldMessage(TComponent* owner, TPanel* panel, int left, int top, int width, int height)
{
    auto* label = new TLabel(owner, panel);
    label->SetAutoSize(false);
    label->SetBounds(left, top, width, height);
    label->SetFontColor(kMessageColor);
    label->SetVisible(false);
    return label;
}

void ShowFieldMessage(TForm& form, TPanel& panel, TLabel& label, int baseHeight,
                      const std::optional<std::string>& message)
{
    label.SetCaption(message.value_or(""));
    if (label.Visible() == message.has_value()) return;
    form.SetAutoSize(false);
    label.SetVisible(message.has_value());
    panel.SetHeight(message ? label.Top() + label.Height() + 2 : baseHeight);
    form.SetAutoSize(true);
}
