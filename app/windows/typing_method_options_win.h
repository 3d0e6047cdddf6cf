#pragma once
// The typing fields of the Options window: the key delay, how packets go
// to the target (keys, pasted, key presses only), the keys that paste and
// when the clipboard is given back. Rows of the Typing page; each bad value
// gets its message beside its field.
//
// Windows only; runs on the main thread.

#include "app/windows/field_page_win.h"
#include "app/windows/options_part_win.h"

class TTypingMethodFields : public TOptionsPart {
public:
    TTypingMethodFields(TComponent* owner, TFieldPage& page);

    void Show(const TSettings& settings) override;
    void Take(TSettings& settings) const override;
    bool Read(TSettings& settings) override;

    TLabel* lblKeyDelay = nullptr;
    TEdit* edKeyDelay = nullptr;
    TLabel* lblKeyDelayError = nullptr;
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
