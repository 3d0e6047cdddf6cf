#pragma once
// The Options window's target window field: the rule (a caption pattern or
// exe:NAME.exe), its message when it cannot be used, and Try it, which
// shows the last window of another program that was in front and whether
// the rule matches it. A block that the window places below its own.
//
// Windows only; runs on the main thread.

#include "app/settings/settings.h"
#include "components/forms/button_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/label_win.h"

class TTargetWindowField {
public:
    static constexpr int kHeight = 72;

    TTargetWindowField(TComponent* owner, TWinControl* parent, int top, int labelLeft, int fieldLeft,
                       int fieldWidth);

    void Show(const TSettings& settings);
    // The rule into settings; false when it cannot be used (its message is
    // then shown under it).
    bool Read(TSettings& settings);

    TLabel* lblTargetWindow = nullptr;
    TEdit* edTargetWindow = nullptr;
    TLabel* lblTargetWindowError = nullptr;
    TButton* btnTryTarget = nullptr;
    TLabel* lblTryTargetResult = nullptr;

private:
    void TryIt();
};
