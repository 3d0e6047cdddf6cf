#pragma once
// The Options window's target window field: the rule (a caption pattern or
// exe:NAME.exe), its message when it cannot be used, and Try it, which
// shows the last window of another program that was in front and whether
// the rule matches it. Rows of the Typing page.
//
// Windows only; runs on the main thread.

#include "app/windows/field_page_win.h"
#include "app/windows/options_part_win.h"

class TTargetWindowField : public TOptionsPart {
public:
    TTargetWindowField(TComponent* owner, TFieldPage& page);

    void Show(const TSettings& settings) override;
    void Take(TSettings& settings) const override;
    // The rule into settings; false when it cannot be used (its message is
    // then shown under it).
    bool Read(TSettings& settings) override;

    TLabel* lblTargetWindow = nullptr;
    TEdit* edTargetWindow = nullptr;
    TLabel* lblTargetWindowError = nullptr;
    TButton* btnTryTarget = nullptr;
    TLabel* lblTryTargetResult = nullptr;

private:
    void TryIt();
};
