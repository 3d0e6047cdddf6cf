/*
 * Builds the typing rows on a page and moves their values between the controls and a TSettings.
 * Show fills the controls; Read goes the other way, taking the two texts through Take, then
 * parsing the two numbers and writing a message or an empty caption beside each field. The
 * controls are the only state kept between these calls, so Show has to run before Read can return
 * the stored values.
 */
#include "app/windows/typing_method_options_win.h"

#include <windows.h>

#include <optional>

#include "app/settings/setting_problems.h"
#include "app/settings/typing_method.h"
#include "app/windows/form_builders_win.h"

namespace {

// The field's own message says what is wrong, without the value's name.
std::optional<std::string> FieldText(const std::optional<std::string>& problem)
{
    // "PasteKeys: bad key" becomes "bad key": the cut falls after the first ": ", and a message
    // without one passes whole.
    if (!problem) return problem;
    const size_t colon = problem->find(": ");
    return colon == std::string::npos ? *problem : problem->substr(colon + 2);
}

// Digits only, at most maxDigits of them; nothing otherwise.
std::optional<uint32_t> Digits(const std::string& text, size_t maxDigits)
{
    // The length limit also keeps the sum below from overflowing: the callers allow 4 and 6
    // digits, and up to 9 would fit in 32 bits. Leading zeros count as digits, so "0010" is
    // accepted and gives 10.
    if (text.empty() || text.size() > maxDigits || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
    return value;
}

} // namespace

TTypingMethodFields::TTypingMethodFields(TComponent*, TFieldPage& page)
{
    edKeyDelay = page.AddEdit("&Key delay (ms, 0 to 1000)", TFieldSize::ForText("0000"), &lblKeyDelay,
                              &lblKeyDelayError);
    edKeyDelay->SetMaxLength(4);
    // Setting key to 0 swallows the character; backspace must pass or typed digits could not be
    // deleted. Four digits still allow 9999, so Read checks the range again.
    edKeyDelay->OnKeyPress = [](TObject*, char& key) {
        if ((key < '0' || key > '9') && key != '\b') key = 0;
    };
    cbxTypingMethod = page.AddCombo("Typing &method", {"Keys", "Paste", "KeysOnly"},
                                    TFieldSize::ForText("KeysOnly"), &lblTypingMethod, &lblTypingMethodError);
    edPasteKeys = page.AddEdit("Keys that &paste (^v, +{INS})", TFieldSize::ForText("+{INS}  "),
                               &lblPasteKeys, &lblPasteKeysError);
    edPasteRestore = page.AddEdit("&Clipboard back after (ms, 0: never)", TFieldSize::ForText("600000"),
                                  &lblPasteRestore, &lblPasteRestoreError);
    edPasteRestore->SetMaxLength(6);
    // The handlers capture this, so the object must live as long as the controls can raise events.
    edKeyDelay->OnChange = [this](TObject*) { Changed(); };
    cbxTypingMethod->OnChange = [this](TObject*) { Changed(); };
    edPasteKeys->OnChange = [this](TObject*) { Changed(); };
}

void TTypingMethodFields::Show(const TSettings& settings)
{
    edKeyDelay->SetText(std::to_string(settings.KeyDelay));
    // An empty method is shown as "Keys", so a later Take stores "Keys" in its place.
    cbxTypingMethod->SetText(settings.TypingMethod.empty() ? "Keys" : settings.TypingMethod);
    edPasteKeys->SetText(settings.PasteKeys);
    edPasteRestore->SetText(std::to_string(settings.PasteRestore));
}

void TTypingMethodFields::Take(TSettings& s) const
{
    // Both texts are copied unchecked; Read judges them afterwards.
    s.TypingMethod = cbxTypingMethod->Text();
    s.PasteKeys = edPasteKeys->Text();
}

bool TTypingMethodFields::Read(TSettings& s)
{
    bool good = true;
    // Clears the caption when there is no problem, so an old message goes once its field is right.
    // good is only ever lowered: a later good field cannot hide an earlier bad one, and every
    // field gets checked in one pass.
    const auto show = [&good](TLabel* label, const std::optional<std::string>& problem) {
        label->SetCaption(problem.value_or(""));
        if (problem) good = false;
    };
    Take(s);
    const std::optional<uint32_t> delay = Digits(edKeyDelay->Text(), 4);
    // On bad input s.KeyDelay keeps the value it came with, whereas a bad method or paste text is
    // already in s.
    if (delay && *delay <= kMaxKeyDelayMs) {
        s.KeyDelay = *delay;
        show(lblKeyDelayError, std::nullopt);
    } else {
        show(lblKeyDelayError, "must be 0 to " + std::to_string(kMaxKeyDelayMs) + " milliseconds");
    }
    show(lblTypingMethodError, TypingMethodProblem(s.TypingMethod)
                                   ? std::optional<std::string>("Keys, Paste or KeysOnly")
                                   : std::nullopt);
    show(lblPasteKeysError, FieldText(KeyStringSettingProblem("PasteKeys", s.PasteKeys)));
    const std::optional<uint32_t> restore = Digits(edPasteRestore->Text(), 6);
    // An empty or non-numeric box yields no number and takes the error branch as well.
    if (restore && !PasteRestoreTimeProblem(*restore)) {
        s.PasteRestore = *restore;
        show(lblPasteRestoreError, std::nullopt);
    } else {
        show(lblPasteRestoreError, "0 to " + std::to_string(kMaxPasteRestoreMs));
    }
    return good;
}
