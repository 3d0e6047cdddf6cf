#pragma once
// The request fields of the Options window: what is sent to the device,
// when, and how its answers are watched and repeats skipped. A block of
// fields that the window places below its own; each bad value gets its
// message beside its field.
//
// Windows only; runs on the main thread.

#include "app/settings/settings.h"
#include "components/forms/button_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/label_win.h"

class TRequestFields {
public:
    // The height of the block.
    static constexpr int kHeight = 218;

    // Made in parent from top down, at the window's label and field columns.
    TRequestFields(TComponent* owner, TWinControl* parent, int top, int labelLeft, int fieldLeft,
                   int fieldWidth);

    void Show(const TSettings& settings);
    // The fields' values into settings; false when one is not good (its
    // message is then shown beside it).
    bool Read(TSettings& settings);

    TLabel* lblRequest = nullptr;
    TEdit* edRequest = nullptr;
    TLabel* lblRequestError = nullptr;
    TLabel* lblConnectRequest = nullptr;
    TEdit* edConnectRequest = nullptr;
    TLabel* lblConnectRequestError = nullptr;
    TLabel* lblRequestInterval = nullptr;
    TEdit* edRequestInterval = nullptr;
    TLabel* lblRequestIntervalError = nullptr;
    TLabel* lblRequestHotkey = nullptr;
    TEdit* edRequestHotkey = nullptr;
    TLabel* lblRequestHotkeyError = nullptr;
    TCheckBox* cbRequestAfterPacket = nullptr;
    TLabel* lblRequestTimeout = nullptr;
    TEdit* edRequestTimeout = nullptr;
    TLabel* lblRequestTimeoutError = nullptr;
    TLabel* lblSkipRepeats = nullptr;
    TEdit* edSkipRepeats = nullptr;
    TLabel* lblSkipRepeatsError = nullptr;
};
