#include "app/windows/request_options_win.h"

#include <windows.h>

#include <optional>

#include "app/settings/request_settings.h"
#include "app/windows/form_builders_win.h"

namespace {

constexpr int kNumberWidth = 80;
constexpr int kRowHeight = 26;
constexpr int kMessageHeight = 16;

// Milliseconds as written: digits only; empty is 0.
std::optional<uint32_t> Milliseconds(const std::string& text)
{
    if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
    return value;
}

ShiftedKey VkKeyOfChar(char c)
{
    return static_cast<ShiftedKey>(VkKeyScanA(c));
}

} // namespace

TRequestFields::TRequestFields(TComponent* owner, TWinControl* parent, int top, int labelLeft, int fieldLeft,
                               int fieldWidth)
{
    const int besideLeft = fieldLeft + kNumberWidth + 8;
    const int besideWidth = fieldWidth - kNumberWidth - 8;
    int y = top;
    lblRequest = MakeFieldLabel(owner, parent, "Request (\\r \\n \\xHH {DTR ms})", labelLeft, y);
    edRequest = MakeEdit(owner, parent, fieldLeft, y, fieldWidth);
    lblRequestError = MakeMessageLabel(owner, parent, fieldLeft, y + 23, fieldWidth, kMessageHeight);
    y += 42;
    lblConnectRequest = MakeFieldLabel(owner, parent, "Request at each opening", labelLeft, y);
    edConnectRequest = MakeEdit(owner, parent, fieldLeft, y, fieldWidth);
    lblConnectRequestError = MakeMessageLabel(owner, parent, fieldLeft, y + 23, fieldWidth, kMessageHeight);
    y += 42;
    lblRequestInterval = MakeFieldLabel(owner, parent, "Request every (ms, 0: off)", labelLeft, y);
    edRequestInterval = MakeEdit(owner, parent, fieldLeft, y, kNumberWidth);
    lblRequestIntervalError = MakeMessageLabel(owner, parent, besideLeft, y + 3, besideWidth, kMessageHeight);
    y += kRowHeight;
    lblRequestHotkey = MakeFieldLabel(owner, parent, "Request hotkey ({F9}, ^+w)", labelLeft, y);
    edRequestHotkey = MakeEdit(owner, parent, fieldLeft, y, kNumberWidth);
    lblRequestHotkeyError = MakeMessageLabel(owner, parent, besideLeft, y + 3, besideWidth, kMessageHeight);
    y += kRowHeight;
    cbRequestAfterPacket = new TCheckBox(owner, parent);
    cbRequestAfterPacket->SetCaption("Send the request again after each packet");
    cbRequestAfterPacket->SetBounds(labelLeft, y + 2, fieldLeft + fieldWidth - labelLeft, 17);
    y += kRowHeight;
    lblRequestTimeout = MakeFieldLabel(owner, parent, "Answer within (ms, 0: any time)", labelLeft, y);
    edRequestTimeout = MakeEdit(owner, parent, fieldLeft, y, kNumberWidth);
    lblRequestTimeoutError = MakeMessageLabel(owner, parent, besideLeft, y + 3, besideWidth, kMessageHeight);
    y += kRowHeight;
    lblSkipRepeats = MakeFieldLabel(owner, parent, "Skip repeats within (ms, 0: off)", labelLeft, y);
    edSkipRepeats = MakeEdit(owner, parent, fieldLeft, y, kNumberWidth);
    lblSkipRepeatsError = MakeMessageLabel(owner, parent, besideLeft, y + 3, besideWidth, kMessageHeight);
    for (TEdit* edit : {edRequestInterval, edRequestTimeout, edSkipRepeats}) edit->SetMaxLength(8);
}

void TRequestFields::Show(const TSettings& settings)
{
    edRequest->SetText(settings.Request);
    edConnectRequest->SetText(settings.ConnectRequest);
    edRequestInterval->SetText(std::to_string(settings.RequestInterval));
    edRequestHotkey->SetText(settings.RequestHotkey);
    cbRequestAfterPacket->SetChecked(settings.RequestAfterPacket);
    edRequestTimeout->SetText(std::to_string(settings.RequestTimeout));
    edSkipRepeats->SetText(std::to_string(settings.SkipRepeats));
}

bool TRequestFields::Read(TSettings& s)
{
    bool good = true;
    const auto show = [&good](TLabel* label, const std::optional<std::string>& problem) {
        label->SetCaption(problem.value_or(""));
        if (problem) good = false;
    };
    // The field's own message says what is wrong, without the value's name.
    const auto text = [](const std::optional<std::string>& problem) -> std::optional<std::string> {
        if (!problem) return problem;
        const size_t colon = problem->find(": ");
        return colon == std::string::npos ? *problem : problem->substr(colon + 2);
    };
    const auto number = [&](TEdit* edit, TLabel* label, uint32_t& member, auto check) {
        const std::optional<uint32_t> value = Milliseconds(edit->Text());
        if (!value) {
            show(label, "milliseconds, digits only");
            return;
        }
        member = *value;
        show(label, check(member));
    };
    s.Request = edRequest->Text();
    s.ConnectRequest = edConnectRequest->Text();
    s.RequestHotkey = edRequestHotkey->Text();
    s.RequestAfterPacket = cbRequestAfterPacket->Checked();
    show(lblRequestError, text(RequestTextProblem("Request", s.Request, s.NetworkPort)));
    show(lblConnectRequestError, text(RequestTextProblem("ConnectRequest", s.ConnectRequest, s.NetworkPort)));
    number(edRequestInterval, lblRequestIntervalError, s.RequestInterval, [](uint32_t ms) {
        return RequestIntervalProblem(ms) ? std::optional<std::string>("0, or 50 to 86400000") : std::nullopt;
    });
    show(lblRequestHotkeyError, text(RequestHotkeyProblem(s.RequestHotkey, VkKeyOfChar)));
    number(edRequestTimeout, lblRequestTimeoutError, s.RequestTimeout, [](uint32_t ms) {
        return RequestTimeProblem("RequestTimeout", ms) ? std::optional<std::string>("0 to 86400000")
                                                        : std::nullopt;
    });
    number(edSkipRepeats, lblSkipRepeatsError, s.SkipRepeats, [](uint32_t ms) {
        return RequestTimeProblem("SkipRepeats", ms) ? std::optional<std::string>("0 to 86400000")
                                                     : std::nullopt;
    });
    return good;
}
