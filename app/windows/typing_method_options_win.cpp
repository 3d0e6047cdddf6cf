#include "app/windows/typing_method_options_win.h"

#include <windows.h>

#include <optional>

#include "app/settings/setting_problems.h"
#include "app/settings/typing_method.h"
#include "app/windows/form_builders_win.h"

namespace {

constexpr int kShortWidth = 80;
constexpr int kRowHeight = 26;
constexpr int kMessageHeight = 16;

// The field's own message says what is wrong, without the value's name.
std::optional<std::string> FieldText(const std::optional<std::string>& problem)
{
    if (!problem) return problem;
    const size_t colon = problem->find(": ");
    return colon == std::string::npos ? *problem : problem->substr(colon + 2);
}

} // namespace

TTypingMethodFields::TTypingMethodFields(TComponent* owner, TWinControl* parent, int top, int labelLeft,
                                         int fieldLeft, int fieldWidth)
{
    const int besideLeft = fieldLeft + kShortWidth + 8;
    const int besideWidth = fieldWidth - kShortWidth - 8;
    int y = top;
    lblTypingMethod = MakeFieldLabel(owner, parent, "Typing method", labelLeft, y);
    cbxTypingMethod = new TComboBox(owner, parent);
    cbxTypingMethod->SetBounds(fieldLeft, y, kShortWidth, kEditHeight);
    for (const char* item : {"Keys", "Paste", "KeysOnly"}) cbxTypingMethod->Items().Add(item);
    lblTypingMethodError = MakeMessageLabel(owner, parent, besideLeft, y + 3, besideWidth, kMessageHeight);
    y += kRowHeight;
    lblPasteKeys = MakeFieldLabel(owner, parent, "Keys that paste (^v, +{INS})", labelLeft, y);
    edPasteKeys = MakeEdit(owner, parent, fieldLeft, y, kShortWidth);
    lblPasteKeysError = MakeMessageLabel(owner, parent, besideLeft, y + 3, besideWidth, kMessageHeight);
    y += kRowHeight;
    lblPasteRestore = MakeFieldLabel(owner, parent, "Clipboard back after (ms, 0: never)", labelLeft, y);
    edPasteRestore = MakeEdit(owner, parent, fieldLeft, y, kShortWidth);
    edPasteRestore->SetMaxLength(6);
    lblPasteRestoreError = MakeMessageLabel(owner, parent, besideLeft, y + 3, besideWidth, kMessageHeight);
}

void TTypingMethodFields::Show(const TSettings& settings)
{
    cbxTypingMethod->SetText(settings.TypingMethod.empty() ? "Keys" : settings.TypingMethod);
    edPasteKeys->SetText(settings.PasteKeys);
    edPasteRestore->SetText(std::to_string(settings.PasteRestore));
}

void TTypingMethodFields::Take(TSettings& s) const
{
    s.TypingMethod = cbxTypingMethod->Text();
    s.PasteKeys = edPasteKeys->Text();
}

bool TTypingMethodFields::Read(TSettings& s)
{
    bool good = true;
    const auto show = [&good](TLabel* label, const std::optional<std::string>& problem) {
        label->SetCaption(problem.value_or(""));
        if (problem) good = false;
    };
    Take(s);
    show(lblTypingMethodError, TypingMethodProblem(s.TypingMethod)
                                   ? std::optional<std::string>("Keys, Paste or KeysOnly")
                                   : std::nullopt);
    show(lblPasteKeysError, FieldText(KeyStringSettingProblem("PasteKeys", s.PasteKeys)));
    const std::string ms = edPasteRestore->Text();
    const bool digits =
        !ms.empty() && ms.size() <= 6 && ms.find_first_not_of("0123456789") == std::string::npos;
    uint32_t value = 0;
    for (char c : ms) value = value * 10 + static_cast<uint32_t>(c - '0');
    if (digits && !PasteRestoreTimeProblem(value)) {
        s.PasteRestore = value;
        show(lblPasteRestoreError, std::nullopt);
    } else {
        show(lblPasteRestoreError, "0 to " + std::to_string(kMaxPasteRestoreMs));
    }
    return good;
}
