#pragma once
// The checks of the request values: one message per value that cannot be
// used, in the words the log and the Options window show. A value that
// cannot be used leaves its part of the requests off; the rest works.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/request_hotkey.h"

struct TSettings;

inline constexpr uint32_t kMinRequestIntervalMs = 50;
inline constexpr uint32_t kMaxRequestMs = 86400000; // a day

// "Request is not valid: unknown escape \q at 3"; nothing for a good or
// empty text. setting: "Request", "ConnectRequest". networkPort: the
// stored "NetworkPort"; a raw TCP device has no modem lines, so a break,
// DTR or RTS item is refused for it ("Request is not valid: {DTR 100}
// cannot go over raw TCP to scale-1:4001; an rfc2217:// address carries
// it") rather than left out while the request is said to be sent.
std::optional<std::string> RequestTextProblem(const std::string& setting, const std::string& text,
                                              const std::string& networkPort = {});
// "RequestInterval must be 0 or 50 to 86400000 milliseconds, not 10".
std::optional<std::string> RequestIntervalProblem(uint32_t ms);
// "RequestTimeout must be 0 to 86400000 milliseconds, not ..." (the same
// for "SkipRepeats").
std::optional<std::string> RequestTimeProblem(const std::string& setting, uint32_t ms);
// "RequestHotkey is not valid: a hotkey is one key: \"b\" follows it".
std::optional<std::string> RequestHotkeyProblem(const std::string& text, const TCharKeyLookup& lookup = {});

// Every request value's problem, in the order of the members.
std::vector<std::string> RequestSettingProblems(const TSettings& settings, const TCharKeyLookup& lookup = {});
