#include "app/settings/setting_values.h"

#include <algorithm>
#include <array>

#include "app/settings/encoding_setting.h"
#include "app/settings/end_marker.h"
#include "app/settings/request_settings.h"
#include "app/settings/setting_problems.h"
#include "app/settings/settings.h"
#include "app/settings/typing_backend.h"
#include "app/settings/typing_method.h"
#include "app/settings/target_window.h"
#include "app/settings/typing_settings.h"
#include "components/core/sysutils.h"

namespace {

const std::string& TextOf(const TSettingValue& value)
{
    return std::get<std::string>(value);
}

std::optional<std::string> EndMarkerValueProblem(const TSettingValue& value)
{
    try {
        EndMarkerFromHex(TextOf(value));
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
    return std::nullopt;
}

std::optional<std::string> EndKeysProblem(const TSettingValue& value)
{
    return KeyStringSettingProblem("End key", TextOf(value));
}

std::optional<std::string> DeviceKeyStringsProblem(const TSettingValue& value)
{
    const int32_t n = std::get<int32_t>(value);
    if (n == 0 || n == 1) return std::nullopt;
    return "DeviceKeyStrings must be 0 or 1, not " + std::to_string(n);
}

std::optional<std::string> KeyDelayValueProblem(const TSettingValue& value)
{
    const int32_t n = std::get<int32_t>(value);
    if (n >= 0 && static_cast<uint32_t>(n) <= kMaxKeyDelayMs) return std::nullopt;
    return "KeyDelay must be 0 to " + std::to_string(kMaxKeyDelayMs) + " milliseconds, not " +
           std::to_string(n);
}

std::optional<std::string> PrefixProblem(const TSettingValue& value)
{
    return KeyStringSettingProblem("Prefix", TextOf(value));
}

std::optional<std::string> TranslateProblem(const TSettingValue& value)
{
    return TranslateSettingProblem(std::get<std::vector<std::string>>(value));
}

std::optional<std::string> FilterProblem(const TSettingValue& value)
{
    return PatternSettingProblem("Filter", TextOf(value));
}

std::optional<std::string> ExtractProblem(const TSettingValue& value)
{
    return PatternSettingProblem("Extract", TextOf(value));
}

std::optional<std::string> EncodingProblem(const TSettingValue& value)
{
    return EncodingTextProblem(TextOf(value));
}

std::optional<std::string> RequestProblem(const TSettingValue& value)
{
    return RequestTextProblem("Request", TextOf(value));
}

std::optional<std::string> ConnectRequestProblem(const TSettingValue& value)
{
    return RequestTextProblem("ConnectRequest", TextOf(value));
}

std::optional<std::string> RequestIntervalValueProblem(const TSettingValue& value)
{
    return RequestIntervalProblem(static_cast<uint32_t>(std::get<int32_t>(value)));
}

std::optional<std::string> RequestHotkeyValueProblem(const TSettingValue& value)
{
    return RequestHotkeyProblem(TextOf(value));
}

std::optional<std::string> RequestAfterPacketProblem(const TSettingValue& value)
{
    const int32_t n = std::get<int32_t>(value);
    if (n == 0 || n == 1) return std::nullopt;
    return "RequestAfterPacket must be 0 or 1, not " + std::to_string(n);
}

std::optional<std::string> RequestTimeoutProblem(const TSettingValue& value)
{
    return RequestTimeProblem("RequestTimeout", static_cast<uint32_t>(std::get<int32_t>(value)));
}

std::optional<std::string> SkipRepeatsProblem(const TSettingValue& value)
{
    return RequestTimeProblem("SkipRepeats", static_cast<uint32_t>(std::get<int32_t>(value)));
}

std::optional<std::string> NetworkPortValueProblem(const TSettingValue& value)
{
    return NetworkPortProblem(TextOf(value));
}

std::optional<std::string> TypingMethodValueProblem(const TSettingValue& value)
{
    return TypingMethodProblem(TextOf(value));
}

std::optional<std::string> PasteKeysProblem(const TSettingValue& value)
{
    return KeyStringSettingProblem("PasteKeys", TextOf(value));
}

std::optional<std::string> PasteRestoreProblem(const TSettingValue& value)
{
    return PasteRestoreTimeProblem(std::get<int32_t>(value));
}

std::optional<std::string> TargetWindowValueProblem(const TSettingValue& value)
{
    return TargetWindowProblem(TextOf(value));
}

std::optional<std::string> TypingValueProblem(const TSettingValue& value)
{
    return TypingBackendProblem(TextOf(value));
}

std::optional<std::string> LayoutValueProblem(const TSettingValue& value)
{
    return LayoutNameProblem("Layout", TextOf(value));
}

std::optional<std::string> VariantValueProblem(const TSettingValue& value)
{
    return LayoutNameProblem("Variant", TextOf(value));
}

constexpr std::array kValues = {
    TSettingValueInfo{"ComConfig", TSettingValueKind::Record, nullptr},
    TSettingValueInfo{"EOP_In", TSettingValueKind::Text, EndMarkerValueProblem},
    TSettingValueInfo{"EOP_Out", TSettingValueKind::Text, EndKeysProblem},
    TSettingValueInfo{"DeviceKeyStrings", TSettingValueKind::Number, DeviceKeyStringsProblem},
    TSettingValueInfo{"KeyDelay", TSettingValueKind::Number, KeyDelayValueProblem},
    TSettingValueInfo{"Prefix", TSettingValueKind::Text, PrefixProblem},
    TSettingValueInfo{"Translate", TSettingValueKind::TextList, TranslateProblem},
    TSettingValueInfo{"Filter", TSettingValueKind::Text, FilterProblem},
    TSettingValueInfo{"Extract", TSettingValueKind::Text, ExtractProblem},
    TSettingValueInfo{"Encoding", TSettingValueKind::Text, EncodingProblem},
    TSettingValueInfo{"NetworkPort", TSettingValueKind::Text, NetworkPortValueProblem},
    TSettingValueInfo{"Request", TSettingValueKind::Text, RequestProblem},
    TSettingValueInfo{"RequestInterval", TSettingValueKind::Number, RequestIntervalValueProblem},
    TSettingValueInfo{"RequestHotkey", TSettingValueKind::Text, RequestHotkeyValueProblem},
    TSettingValueInfo{"RequestAfterPacket", TSettingValueKind::Number, RequestAfterPacketProblem},
    TSettingValueInfo{"ConnectRequest", TSettingValueKind::Text, ConnectRequestProblem},
    TSettingValueInfo{"RequestTimeout", TSettingValueKind::Number, RequestTimeoutProblem},
    TSettingValueInfo{"SkipRepeats", TSettingValueKind::Number, SkipRepeatsProblem},
    TSettingValueInfo{"TypingMethod", TSettingValueKind::Text, TypingMethodValueProblem},
    TSettingValueInfo{"PasteKeys", TSettingValueKind::Text, PasteKeysProblem},
    TSettingValueInfo{"PasteRestore", TSettingValueKind::Number, PasteRestoreProblem},
    TSettingValueInfo{"TargetWindow", TSettingValueKind::Text, TargetWindowValueProblem},
    // Linux only: how the keys are typed, the layout the virtual keyboard
    // is read with (typing_backend.h).
    TSettingValueInfo{"Typing", TSettingValueKind::Text, TypingValueProblem, true},
    TSettingValueInfo{"Layout", TSettingValueKind::Text, LayoutValueProblem, true},
    TSettingValueInfo{"Variant", TSettingValueKind::Text, VariantValueProblem, true},
};

char FoldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(const std::string& a, const char* b)
{
    const std::string_view other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(),
                                                  [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

} // namespace

std::span<const TSettingValueInfo> SettingValues()
{
    return kValues;
}

const TSettingValueInfo* FindSettingValue(const std::string& name)
{
    for (const TSettingValueInfo& info : kValues)
        if (SameName(name, info.Name)) return &info;
    return nullptr;
}

const char* RegistryTypeName(TSettingValueKind kind)
{
    switch (kind) {
    case TSettingValueKind::Text: return "REG_SZ";
    case TSettingValueKind::Number: return "REG_DWORD";
    case TSettingValueKind::TextList: return "REG_MULTI_SZ";
    case TSettingValueKind::Record: return "REG_BINARY";
    }
    return "";
}
