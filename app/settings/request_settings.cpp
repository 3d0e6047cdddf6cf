/*
 * Checks the request settings and puts each refusal into a sentence; no setting is changed. The
 * single checks return nothing for a usable value. Those for texts and hotkeys leave the reading
 * to ParseRequestText and ParseHotkey and put the setting's name before the error they get.
 * RequestSettingProblems runs the checks on one TSettings and keeps the sentences that came back.
 */
#include "app/settings/request_settings.h"

#include "app/settings/request_text.h"
#include "app/settings/settings.h"
#include "components/net/net_address.h"

std::optional<std::string> RequestTextProblem(const std::string& setting, const std::string& text,
                                              const std::string& networkPort)
{
    const TRequestText parsed = ParseRequestText(text);
    if (!parsed.Error.empty()) return setting + " is not valid: " + parsed.Error;
    const TNetAddressResult device = ParseNetAddress(networkPort);
    // Only a readable raw address restricts the items. A networkPort that is empty or cannot be
    // parsed passes, as this check reports on the request text alone.
    if (networkPort.empty() || !device.Ok || device.Address.Kind != TNetLinkKind::Raw) return std::nullopt;
    for (const TLineStep& step : parsed.Steps) {
        // Bytes and pauses need no modem line; the first step of another kind is the one named in
        // the message.
        if (step.Kind == TLineStep::TKind::Write || step.Kind == TLineStep::TKind::Wait) continue;
        return setting + " is not valid: " + DescribeSteps({step}) + " cannot go over raw TCP to " +
               device.Address.Display() + "; an rfc2217:// address carries it";
    }
    return std::nullopt;
}

std::optional<std::string> RequestIntervalProblem(uint32_t ms)
{
    // 0 skips the lower limit: 0 and 50 pass, 49 does not.
    if (ms == 0 || (ms >= kMinRequestIntervalMs && ms <= kMaxRequestMs)) return std::nullopt;
    return "RequestInterval must be 0 or " + std::to_string(kMinRequestIntervalMs) + " to " +
           std::to_string(kMaxRequestMs) + " milliseconds, not " + std::to_string(ms);
}

std::optional<std::string> RequestTimeProblem(const std::string& setting, uint32_t ms)
{
    if (ms <= kMaxRequestMs) return std::nullopt;
    return setting + " must be 0 to " + std::to_string(kMaxRequestMs) + " milliseconds, not " +
           std::to_string(ms);
}

std::optional<std::string> RequestHotkeyProblem(const std::string& text, const TCharKeyLookup& lookup)
{
    const THotkey key = ParseHotkey(text, lookup);
    if (key.Error.empty()) return std::nullopt;
    return "RequestHotkey is not valid: " + key.Error;
}

std::vector<std::string> RequestSettingProblems(const TSettings& settings, const TCharKeyLookup& lookup)
{
    std::vector<std::string> problems;
    // The list is built in full before the loop starts, so one bad value does not hide another.
    for (const std::optional<std::string>& problem :
         {RequestTextProblem("Request", settings.Request, settings.NetworkPort),
          RequestIntervalProblem(settings.RequestInterval),
          RequestHotkeyProblem(settings.RequestHotkey, lookup),
          RequestTextProblem("ConnectRequest", settings.ConnectRequest, settings.NetworkPort),
          RequestTimeProblem("RequestTimeout", settings.RequestTimeout),
          RequestTimeProblem("SkipRepeats", settings.SkipRepeats)})
        if (problem) problems.push_back(*problem);
    return problems;
}
