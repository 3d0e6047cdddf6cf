#include "app/windows/request_options_win.h"

#include <windows.h>

#include <optional>

#include "app/settings/request_settings.h"

namespace {

constexpr int kFieldHeight = 21;
constexpr int kNumberWidth = 80;
constexpr int kRowHeight = 26;
const COLORREF kMessageColor = RGB(192, 0, 0);

TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const char* caption, int left, int top)
{
    auto* label = new TLabel(owner, parent);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top + 3);
    return label;
}

TLabel* MakeMessage(TComponent* owner, TWinControl* parent, int left, int top, int width)
{
    auto* label = new TLabel(owner, parent);
    label->SetAutoSize(false);
    label->SetBounds(left, top, width, 16);
    label->SetFontColor(kMessageColor);
    return label;
}

TEdit* MakeField(TComponent* owner, TWinControl* parent, int left, int top, int width)
{
    auto* edit = new TEdit(owner, parent);
    edit->SetBounds(left, top, width, kFieldHeight);
    return edit;
}

// Milliseconds as written: digits only; empty is 0.
std::optional<uint32_t> Milliseconds(const std::string& text)
{
    if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
    return value;
}

ShiftedKey KeyOfChar(char c)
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
    lblRequest = MakeLabel(owner, parent, "Request (\\r \\n \\xHH {DTR ms})", labelLeft, y);
    edRequest = MakeField(owner, parent, fieldLeft, y, fieldWidth);
    lblRequestError = MakeMessage(owner, parent, fieldLeft, y + 23, fieldWidth);
    y += 42;
    lblConnectRequest = MakeLabel(owner, parent, "Request at each opening", labelLeft, y);
    edConnectRequest = MakeField(owner, parent, fieldLeft, y, fieldWidth);
    lblConnectRequestError = MakeMessage(owner, parent, fieldLeft, y + 23, fieldWidth);
    y += 42;
    lblRequestInterval = MakeLabel(owner, parent, "Request every (ms, 0: off)", labelLeft, y);
    edRequestInterval = MakeField(owner, parent, fieldLeft, y, kNumberWidth);
    lblRequestIntervalError = MakeMessage(owner, parent, besideLeft, y + 3, besideWidth);
    y += kRowHeight;
    lblRequestHotkey = MakeLabel(owner, parent, "Request hotkey ({F9}, ^+w)", labelLeft, y);
    edRequestHotkey = MakeField(owner, parent, fieldLeft, y, kNumberWidth);
    lblRequestHotkeyError = MakeMessage(owner, parent, besideLeft, y + 3, besideWidth);
    y += kRowHeight;
    cbRequestAfterPacket = new TCheckBox(owner, parent);
    cbRequestAfterPacket->SetCaption("Send the request again after each packet");
    cbRequestAfterPacket->SetBounds(labelLeft, y + 2, fieldLeft + fieldWidth - labelLeft, 17);
    y += kRowHeight;
    lblRequestTimeout = MakeLabel(owner, parent, "Answer within (ms, 0: any time)", labelLeft, y);
    edRequestTimeout = MakeField(owner, parent, fieldLeft, y, kNumberWidth);
    lblRequestTimeoutError = MakeMessage(owner, parent, besideLeft, y + 3, besideWidth);
    y += kRowHeight;
    lblSkipRepeats = MakeLabel(owner, parent, "Skip repeats within (ms, 0: off)", labelLeft, y);
    edSkipRepeats = MakeField(owner, parent, fieldLeft, y, kNumberWidth);
    lblSkipRepeatsError = MakeMessage(owner, parent, besideLeft, y + 3, besideWidth);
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
    show(lblRequestError, text(RequestTextProblem("Request", s.Request)));
    show(lblConnectRequestError, text(RequestTextProblem("ConnectRequest", s.ConnectRequest)));
    number(edRequestInterval, lblRequestIntervalError, s.RequestInterval, [](uint32_t ms) {
        return RequestIntervalProblem(ms) ? std::optional<std::string>("0, or 50 to 86400000") : std::nullopt;
    });
    show(lblRequestHotkeyError, text(RequestHotkeyProblem(s.RequestHotkey, KeyOfChar)));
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
