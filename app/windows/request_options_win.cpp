/*
 * Makes the request fields and moves their values between the page and TSettings. Show writes the
 * times as decimal text; Read turns them back with Milliseconds, takes the other values as they
 * stand, and puts each problem beside its field. The two request texts are checked against
 * s.NetworkPort, which Read does not set, so the caller must have it in s beforehand.
 */
#include "app/windows/request_options_win.h"

#include <windows.h>

#include <optional>

#include "app/settings/request_settings.h"
#include "app/windows/form_builders_win.h"

namespace {

// Milliseconds as written: digits only; empty is 0.
std::optional<uint32_t> Milliseconds(const std::string& text)
{
    // Nine digits make at most 999999999, which fits in 32 bits, so the sum below cannot overflow.
    // Empty text passes both tests and gives 0, while "-5" and "1 000" are refused.
    if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    uint32_t value = 0;
    // "250" goes 0, 2, 25, 250.
    for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
    return value;
}

// The answer depends on the current keyboard layout, so a hotkey's character may pass the check in
// Read under one layout and not under another.
ShiftedKey VkKeyOfChar(char c)
{
    return static_cast<ShiftedKey>(VkKeyScanA(c));
}

} // namespace

TRequestFields::TRequestFields(TComponent*, TFieldPage& page)
{
    // The largest number a field takes.
    const TFieldSize number = TFieldSize::ForText("86400000");
    edRequest =
        page.AddEdit("&Request (\\r \\n \\xHH {DTR ms})", TFieldSize::Full(), &lblRequest, &lblRequestError);
    edConnectRequest = page.AddEdit("Request at each &opening", TFieldSize::Full(), &lblConnectRequest,
                                    &lblConnectRequestError);
    edRequestInterval =
        page.AddEdit("Request &every (ms, 0: off)", number, &lblRequestInterval, &lblRequestIntervalError);
    edRequestHotkey = page.AddEdit("Request &hotkey ({F9}, ^+w)", TFieldSize::ForText("^+{F12}  "),
                                   &lblRequestHotkey, &lblRequestHotkeyError);
    cbRequestAfterPacket =
        page.AddCheckBox("&Send the request again after each packet", &lblRequestAfterPacketMessage);
    edRequestTimeout =
        page.AddEdit("&Answer within (ms, 0: any time)", number, &lblRequestTimeout, &lblRequestTimeoutError);
    edSkipRepeats =
        page.AddEdit("S&kip repeats within (ms, 0: off)", number, &lblSkipRepeats, &lblSkipRepeatsError);
    // Eight characters hold 86400000, the largest value allowed. A larger one such as 99999999 can
    // still be typed and is left to the checks in Read.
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

// A bad field does not stop the others from being read and checked, so all messages are brought up
// to date in one pass.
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
        // Cuts after the first colon and space: "Request: bad text" becomes "bad text". A message
        // without them is shown whole.
        const size_t colon = problem->find(": ");
        return colon == std::string::npos ? *problem : problem->substr(colon + 2);
    };
    const auto number = [&](TEdit* edit, TLabel* label, uint32_t& member, auto check) {
        const std::optional<uint32_t> value = Milliseconds(edit->Text());
        // Text that is no number leaves the member as the caller passed it, and check is not run.
        if (!value) {
            show(label, "milliseconds, digits only");
            return;
        }
        // Stored before the check, so a number out of range is in s when Read returns false.
        member = *value;
        show(label, check(member));
    };
    s.Request = edRequest->Text();
    s.ConnectRequest = edConnectRequest->Text();
    s.RequestHotkey = edRequestHotkey->Text();
    s.RequestAfterPacket = cbRequestAfterPacket->Checked();
    show(lblRequestError, text(RequestTextProblem("Request", s.Request, s.NetworkPort)));
    show(lblConnectRequestError, text(RequestTextProblem("ConnectRequest", s.ConnectRequest, s.NetworkPort)));
    // The check only decides whether there is a problem; the message shown is the allowed range,
    // as it is for the two times below.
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
