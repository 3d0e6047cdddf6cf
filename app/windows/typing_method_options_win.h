#pragma once
// The typing method fields of the Options window: how packets go to the
// target (keys, pasted, key presses only), the keys that paste and when
// the clipboard is given back. A block of fields that the window places
// below its own; each bad value gets its message beside its field.
//
// Windows only; runs on the main thread.

#include "app/settings/settings.h"
#include "components/forms/combo_box_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/label_win.h"

class TTypingMethodFields {
public:
    // The height of the block.
    static constexpr int kHeight = 78;

    TTypingMethodFields(TComponent* owner, TWinControl* parent, int top, int labelLeft, int fieldLeft,
                        int fieldWidth);

    void Show(const TSettings& settings);
    // The fields' values into settings as they stand (for Try it).
    void Take(TSettings& settings) const;
    // The same, checked; false when one is not good (its message is then
    // shown beside it).
    bool Read(TSettings& settings);

    TLabel* lblTypingMethod = nullptr;
    TComboBox* cbxTypingMethod = nullptr;
    TLabel* lblTypingMethodError = nullptr;
    TLabel* lblPasteKeys = nullptr;
    TEdit* edPasteKeys = nullptr;
    TLabel* lblPasteKeysError = nullptr;
    TLabel* lblPasteRestore = nullptr;
    TEdit* edPasteRestore = nullptr;
    TLabel* lblPasteRestoreError = nullptr;
};
