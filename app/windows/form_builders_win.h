#pragma once
// The pieces the settings windows are built of: a caption beside a field,
// a one-line edit field, the red label that says what is wrong with a
// field's value, the OK and Cancel buttons, and the window's place.

#include <string>

#include "components/forms/button_win.h"
#include "components/forms/control_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/form_win.h"
#include "components/forms/label_win.h"

// The height of a one-line field.
constexpr int kEditHeight = 21;
// The height of the OK and Cancel buttons.
constexpr int kAnswerButtonHeight = 25;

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
// OK and Cancel side by side at top, Cancel margin from the right edge of a
// client area clientWidth wide: OK the default button (Enter), Cancel the
// cancel one (Esc). Made in this order, which is their tab order.
void MakeAnswerButtons(TComponent* owner, TWinControl* parent, int clientWidth, int margin, int top,
                       TButton*& ok, TButton*& cancel);
// Puts the form whose client area is this large in the middle of the work
// area.
void CenterOnWorkArea(TForm& form, int clientWidth, int clientHeight);
