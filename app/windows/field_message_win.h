#pragma once
// A message beside a field of the main window: a red label under the
// fields' panel rows, shown only while there is something to say; the
// panel (and with it the window) grows by the label's height meanwhile.

#include <optional>
#include <string>

#include "components/forms/form_win.h"
#include "components/forms/label_win.h"
#include "components/forms/panel_win.h"

// The label, hidden, at top in the panel, as wide as the panel's rows.
TLabel* MakeFieldMessage(TComponent* owner, TPanel* panel, int left, int top, int width, int height);

// Shows the message (or hides the label for none) and sizes the panel:
// baseHeight without the label, the label's bottom with it.
void ShowFieldMessage(TForm& form, TPanel& panel, TLabel& label, int baseHeight,
                      const std::optional<std::string>& message);
