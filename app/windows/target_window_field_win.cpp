/*
 * Edits the rule that picks the window to type into, and tries it on a real window. Show, Take and
 * Read move the rule's text between the field and TSettings, Read with a check. TryIt works on the
 * text in the field as it stands, without touching the settings: it parses the rule, gets the last
 * window of another program and writes whether the rule matches.
 */
#include "app/windows/target_window_field_win.h"

#include <windows.h>

#include "app/delivery/typing_place_win.h"
#include "app/settings/target_window.h"
#include "app/windows/form_builders_win.h"

TTargetWindowField::TTargetWindowField(TComponent* owner, TFieldPage& page)
{
    edTargetWindow = page.AddEdit("Tar&get window (pattern, exe:NAME.exe)", TFieldSize::Full(),
                                  &lblTargetWindow, &lblTargetWindowError);
    // Try it in the field column below, what it found beside it.
    btnTryTarget = new TButton(owner, page.Parent());
    btnTryTarget->SetCaption("Try &it");
    btnTryTarget->OnClick = [this](TObject*) { TryIt(); };
    // The label AddField returns for messages serves here for the result of TryIt.
    lblTryTargetResult = page.AddField(btnTryTarget, TFieldSize::ForText("   Try it   "), 2);
    lblTryTargetResult->SetFontColor(CLR_INVALID);
}

void TTargetWindowField::Show(const TSettings& settings)
{
    edTargetWindow->SetText(settings.TargetWindow);
}

void TTargetWindowField::Take(TSettings& settings) const
{
    settings.TargetWindow = edTargetWindow->Text();
}

bool TTargetWindowField::Read(TSettings& settings)
{
    // Stored before the check, so settings holds the rule even when the answer is false.
    settings.TargetWindow = edTargetWindow->Text();
    const auto problem = TargetWindowProblem(settings.TargetWindow);
    lblTargetWindowError->SetCaption(problem.value_or(""));
    return !problem;
}

void TTargetWindowField::TryIt()
{
    std::string problem;
    const auto rule = TTargetWindowRule::Parse(edTargetWindow->Text(), problem);
    // Set before the window is looked up, so a bad rule gets its message even when there is no
    // window to try it on.
    lblTargetWindowError->SetCaption(problem);
    void* const window = TTypingPlaceWatch::LastOtherWindow();
    if (!window) {
        lblTryTargetResult->SetCaption("No window of another program has been in front yet");
        return;
    }
    const TWindowFacts facts = TTypingPlaceWatch::FactsOf(window);
    // The result reads like: Last in front: "Scale" (app.exe): typed into. A question mark stands
    // for an unknown program name.
    std::string text =
        "Last in front: \"" + facts.Caption + "\" (" + (facts.Exe.empty() ? "?" : facts.Exe) + "): ";
    // rule is empty when parsing failed, so it must be tested before Matches is called; the
    // window's caption and program are shown either way.
    if (!rule)
        text += "the rule cannot be used";
    else
        text += rule->Matches(facts) ? "typed into" : "not typed into";
    lblTryTargetResult->SetCaption(text);
}
