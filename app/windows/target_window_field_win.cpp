#include "app/windows/target_window_field_win.h"

#include <windows.h>

#include "app/delivery/typing_place_win.h"
#include "app/settings/target_window.h"
#include "app/windows/form_builders_win.h"

namespace {

constexpr int kTryWidth = 60;

} // namespace

TTargetWindowField::TTargetWindowField(TComponent* owner, TWinControl* parent, int top, int labelLeft,
                                       int fieldLeft, int fieldWidth)
{
    lblTargetWindow = MakeFieldLabel(owner, parent, "Target window (pattern, exe:NAME.exe)", labelLeft, top);
    edTargetWindow = MakeEdit(owner, parent, fieldLeft, top, fieldWidth - kTryWidth - 8);
    btnTryTarget = new TButton(owner, parent);
    btnTryTarget->SetCaption("Try it");
    btnTryTarget->SetBounds(fieldLeft + fieldWidth - kTryWidth, top - 1, kTryWidth, kEditHeight + 2);
    btnTryTarget->OnClick = [this](TObject*) { TryIt(); };
    lblTargetWindowError = MakeMessageLabel(owner, parent, fieldLeft, top + 24, fieldWidth, 16);
    lblTryTargetResult = new TLabel(owner, parent);
    lblTryTargetResult->SetAutoSize(false);
    lblTryTargetResult->SetBounds(fieldLeft, top + 42, fieldWidth, 28);
}

void TTargetWindowField::Show(const TSettings& settings)
{
    edTargetWindow->SetText(settings.TargetWindow);
}

bool TTargetWindowField::Read(TSettings& settings)
{
    settings.TargetWindow = edTargetWindow->Text();
    const auto problem = TargetWindowProblem(settings.TargetWindow);
    lblTargetWindowError->SetCaption(problem.value_or(""));
    return !problem;
}

void TTargetWindowField::TryIt()
{
    std::string problem;
    const auto rule = TTargetWindowRule::Parse(edTargetWindow->Text(), problem);
    lblTargetWindowError->SetCaption(problem);
    void* const window = TTypingPlaceWatch::LastOtherWindow();
    if (!window) {
        lblTryTargetResult->SetCaption("No window of another program has been in front yet");
        return;
    }
    const TWindowFacts facts = TTypingPlaceWatch::FactsOf(window);
    std::string text =
        "Last in front: \"" + facts.Caption + "\" (" + (facts.Exe.empty() ? "?" : facts.Exe) + "): ";
    if (!rule)
        text += "the rule cannot be used";
    else
        text += rule->Matches(facts) ? "typed into" : "not typed into";
    lblTryTargetResult->SetCaption(text);
}
