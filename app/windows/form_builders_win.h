#pragma once
// The pieces the settings windows are built of: a caption beside a field,
// a one-line edit field, and the red label that says what is wrong with a
// field's value.

#include <string>

#include "components/forms/control_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/label_win.h"

// The height of a one-line field.
constexpr int kEditHeight = 21;

// A label sized to its caption, at left and top.
TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top);
// The caption of the field whose top is fieldTop: its text on the field's
// text line.
TLabel* MakeFieldLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left,
                       int fieldTop);
// A one-line edit field.
TEdit* MakeEdit(TComponent* owner, TWinControl* parent, int left, int top, int width);
// A field's message: a red label of a fixed size, empty until there is
// something to say.
TLabel* MakeMessageLabel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height);
