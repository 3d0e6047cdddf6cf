/*
 * Creates the message label hidden and later switches it on or off, resizing the panel in the same
 * step so that the form can fit itself around it.
 */
#include "app/windows/field_message_win.h"

#include "app/windows/form_builders_win.h"

TLabel* MakeFieldMessage(TComponent* owner, TPanel* panel, int left, int top, int width, int height)
{
    TLabel* label = MakeMessageLabel(owner, panel, left, top, width, height);
    label->SetVisible(false);
    return label;
}

void ShowFieldMessage(TForm& form, TPanel& panel, TLabel& label, int baseHeight,
                      const std::optional<std::string>& message)
{
    label.SetCaption(message.value_or(""));
    // A new text for a label already shown leaves the heights alone; only a change between shown
    // and hidden resizes.
    if (label.Visible() == message.has_value()) return;
    form.SetAutoSize(false);
    label.SetVisible(message.has_value());
    panel.SetHeight(message ? label.Top() + label.Height() + 2 : baseHeight);
    form.SetAutoSize(true);
}
