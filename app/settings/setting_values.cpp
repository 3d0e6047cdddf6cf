/*
 * Holds the table of the stored settings and one small check for each entry but the record
 * "ComConfig". A caller finds an entry by name or walks them all, reads a value of the entry's
 * Kind, and hands it to the entry's Problem function. That function takes the matching alternative
 * out of the variant and passes it to the check of the setting's own module, so most rules and
 * messages live there. Kind and check must therefore agree: a value holding another alternative
 * makes std::get throw std::bad_variant_access. The table is constant and lives as long as the
 * program, so pointers and spans into it stay valid.
 */
#include "app/settings/setting_values.h"

#include <algorithm>
#include <array>

#include "app/settings/encoding_setting.h"
#include "app/settings/end_marker.h"
#include "app/settings/packet_rules.h"
#include "app/settings/request_settings.h"
#include "app/settings/setting_problems.h"
#include "app/settings/settings.h"
#include "app/settings/typing_method.h"
#include "app/settings/target_window.h"
#include "app/settings/typing_settings.h"
#include "components/core/sysutils.h"

namespace {

// Gives a reference into the variant, not a copy, so it is good only while value lives and holds
// its string. A number or a list in value throws std::bad_variant_access, which is why only
// entries of kind Text may use checks built on this.
const std::string& TextOf(const TSettingValue& value)
{
    return std::get<std::string>(value);
}

std::optional<std::string> EndMarkerValueProblem(const TSettingValue& value)
{
    // EndMarkerFromHex tells about bad text by throwing, so the conversion is run only for its
    // exception and the bytes it makes are dropped. Its message becomes the problem as it stands,
    // without the setting's name in front.
    try {
        EndMarkerFromHex(TextOf(value));
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
    return std::nullopt;
}

std::optional<std::string> EndKeysProblem(const TSettingValue& value)
{
    // The message speaks of "End key", not of the stored name EOP_Out.
    return KeyStringSettingProblem("End key", TextOf(value));
}

std::optional<std::string> DeviceKeyStringsProblem(const TSettingValue& value)
{
    const int32_t n = std::get<int32_t>(value);
    // Stricter than ReadSettings, which takes every number but 1 as off without a word: a stored 2
    // is a problem here and simply false there.
    if (n == 0 || n == 1) return std::nullopt;
    return "DeviceKeyStrings must be 0 or 1, not " + std::to_string(n);
}

std::optional<std::string> KeyDelayValueProblem(const TSettingValue& value)
{
    const int32_t n = std::get<int32_t>(value);
    // The sign is tested before the cast, so the unsigned comparison sees only numbers that the
    // cast leaves unchanged. The message prints the signed n, so -1 is reported as -1 and not as
    // 4294967295. The range in this entry's Form text is written out by hand and does not follow a
    // change of kMaxKeyDelayMs.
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
    // This entry is a TextList, so the variant must hold the vector of lines; a single line has to
    // come as a list of one.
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

std::optional<std::string> RulesProblem(const TSettingValue& value)
{
    // As with Translate, the whole list is checked at once and gives at most one message, however
    // many lines are wrong.
    return RulesSettingProblem(std::get<std::vector<std::string>>(value));
}

std::optional<std::string> NoRuleMatchValueProblem(const TSettingValue& value)
{
    return NoRuleMatchProblem(TextOf(value));
}

std::optional<std::string> EncodingProblem(const TSettingValue& value)
{
    return EncodingTextProblem(TextOf(value));
}

std::optional<std::string> RequestProblem(const TSettingValue& value)
{
    // The name goes along because ConnectRequest shares this check and the message has to tell the
    // two apart.
    return RequestTextProblem("Request", TextOf(value));
}

std::optional<std::string> ConnectRequestProblem(const TSettingValue& value)
{
    return RequestTextProblem("ConnectRequest", TextOf(value));
}

std::optional<std::string> RequestIntervalValueProblem(const TSettingValue& value)
{
    // The cast wraps a negative number: -1 becomes 4294967295, and even the smallest result,
    // 2147483648 from the lowest int32_t, lies far above the 86,400,000 that ends the range in the
    // Form text.
    return RequestIntervalProblem(static_cast<uint32_t>(std::get<int32_t>(value)));
}

std::optional<std::string> RequestHotkeyValueProblem(const TSettingValue& value)
{
    return RequestHotkeyProblem(TextOf(value));
}

std::optional<std::string> RequestAfterPacketProblem(const TSettingValue& value)
{
    const int32_t n = std::get<int32_t>(value);
    // ReadSettings again takes only 1 as on, so any other number would leave the request off
    // without telling why; this check is where it gets a message.
    if (n == 0 || n == 1) return std::nullopt;
    return "RequestAfterPacket must be 0 or 1, not " + std::to_string(n);
}

std::optional<std::string> RequestTimeoutProblem(const TSettingValue& value)
{
    // Shares its check with SkipRepeats, told apart by the name. A negative number wraps to a very
    // large one here too, as for RequestInterval.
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
    // The same key string check as for Prefix and EOP_Out; only the name in the message differs.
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

// The size is deduced from the entries, so a new one needs no count. Its Kind must fit the
// std::get in its check, because a mismatch compiles and shows only as an exception when the check
// runs. The order is that of the reads in ReadSettings and is part of what SettingValues promises,
// so a new setting goes in the same place in both. "ComConfig" has a null Problem: whoever walks
// the table must test the pointer before calling it.
constexpr std::array kValues = {
    TSettingValueInfo{"ComConfig", TSettingValueKind::Record, nullptr,
                      "49 bytes: the port number, a Win32 `DCB` and `COMMTIMEOUTS` (a port above 255 also "
                      "in `ComConfigPort`, REG_DWORD); missing: COM1 at 9600 baud, 8 data bits, no parity, "
                      "1 stop bit, RTS/CTS",
                      "The serial port and its line settings, written by \"Save current settings\"."},
    TSettingValueInfo{"EOP_In", TSettingValueKind::Text, EndMarkerValueProblem,
                      "hex digit pairs as typed (`0D0A` CR LF, `0D`, `03` ETX, `23` `#`); an odd count gets "
                      "a `0` in front; empty: none",
                      "The bytes that end a packet; without them a packet ends after 5 seconds of silence."},
    TSettingValueInfo{"EOP_Out", TSettingValueKind::Text, EndKeysProblem,
                      "a key string (`{enter}`, `{tab}`, `{F5}`, `^s`, `+{TAB}`); empty: nothing",
                      "What is typed after each packet."},
    TSettingValueInfo{"DeviceKeyStrings", TSettingValueKind::Number, DeviceKeyStringsProblem, "0 or 1",
                      "1: the device's text is read as a key string too, so `+ ^ % ~ ( ) {...}` from the "
                      "device press keys."},
    TSettingValueInfo{"KeyDelay", TSettingValueKind::Number, KeyDelayValueProblem, "milliseconds, 0 to 1000",
                      "The pause between two typed characters, for targets that drop keys typed fast."},
    TSettingValueInfo{"Prefix", TSettingValueKind::Text, PrefixProblem, "a key string; empty: off",
                      "Typed before each packet."},
    TSettingValueInfo{"Translate", TSettingValueKind::TextList, TranslateProblem,
                      "lines `HH=KEYSTRING` (a REG_SZ is read as one line); `HH=` drops the byte",
                      "The byte with hex digits `HH` is typed as the key string (`1D={F8}`)."},
    TSettingValueInfo{"Filter", TSettingValueKind::Text, FilterProblem,
                      "a pattern (ECMAScript syntax); empty: off",
                      "A packet in which the pattern finds no match is not typed (`Ignored: ...`)."},
    TSettingValueInfo{
        "Extract", TSettingValueKind::Text, ExtractProblem, "a pattern (ECMAScript syntax); empty: off",
        "Only the text of the pattern's first group, or of its whole match, is typed; no match, not typed."},
    TSettingValueInfo{"Rules", TSettingValueKind::TextList, RulesProblem,
                      "lines `PATTERN => TEMPLATE` (`=\\>` in a pattern for ` => `); the template a key "
                      "string with `$&` `$1` `$<name>` `${1:number 0.00}` `${date yyyy-MM-dd}` `${seq}` ...; "
                      "empty: none",
                      "The first rule whose pattern matches the packet (after Filter and Extract) gives what "
                      "is typed (`Sent (rule 2): ...`)."},
    TSettingValueInfo{"NoRuleMatch", TSettingValueKind::Text, NoRuleMatchValueProblem,
                      "`Type` (also empty) or `Ignore`",
                      "What happens to a packet that no rule matches: typed as it is, or not typed "
                      "(`Ignored: no rule matches: ...`)."},
    TSettingValueInfo{
        "Encoding", TSettingValueKind::Text, EncodingProblem,
        "`ANSI` (also empty), `UTF-8`, `OEM` or a code page number (`850`, `437`, `1251`, `932`)",
        "How the device's bytes are read into characters."},
    TSettingValueInfo{"NetworkPort", TSettingValueKind::Text, NetworkPortValueProblem,
                      "an address: `scale-1:4001`, `tcp://scale-1:4001` (raw), `rfc2217://scale-1:4001`, "
                      "`[fe80::1]:4001`; empty: the COM port of `ComConfig`",
                      "The serial device server to connect to instead of a COM port."},
    TSettingValueInfo{
        "Request", TSettingValueKind::Text, RequestProblem,
        "text with `\\r \\n \\t \\e \\xHH \\\\` and `{BREAK ms}` `{DTR ms}` `{RTS ms}` `{WAIT ms}` (ms 1 to "
        "5000); empty: off",
        "Sent to the device by the interval, the hotkey, the tray menu and after each packet as set."},
    TSettingValueInfo{"RequestInterval", TSettingValueKind::Number, RequestIntervalValueProblem,
                      "milliseconds: 0 (off) or 50 to 86,400,000",
                      "The time between two requests while the port is open."},
    TSettingValueInfo{"RequestHotkey", TSettingValueKind::Text, RequestHotkeyValueProblem,
                      "one key in the key string notation (`{F9}`, `^+w`, `%{F2}`); empty: none",
                      "A system-wide hotkey that sends the request."},
    TSettingValueInfo{"RequestAfterPacket", TSettingValueKind::Number, RequestAfterPacketProblem, "0 or 1",
                      "1: the request goes again after each packet."},
    TSettingValueInfo{"ConnectRequest", TSettingValueKind::Text, ConnectRequestProblem, "as `Request`",
                      "Sent each time the port opens."},
    TSettingValueInfo{"RequestTimeout", TSettingValueKind::Number, RequestTimeoutProblem,
                      "milliseconds, 0 (not watched) to 86,400,000",
                      "How long to wait for an answer before `No answer to the request`."},
    TSettingValueInfo{"SkipRepeats", TSettingValueKind::Number, SkipRepeatsProblem,
                      "milliseconds, 0 (off) to 86,400,000",
                      "A packet that would type the same as the one before within this time is not typed "
                      "(`Ignored: repeat of ...`)."},
    TSettingValueInfo{"TypingMethod", TSettingValueKind::Text, TypingMethodValueProblem,
                      "`Keys`, `Paste` or `KeysOnly` (any case; empty: `Keys`)",
                      "How packets reach the window: by their keys, through the clipboard (Citrix, remote "
                      "desktops) or by key presses only (games, VNC)."},
    TSettingValueInfo{"PasteKeys", TSettingValueKind::Text, PasteKeysProblem, "a key string (`^v`, `+{INS}`)",
                      "The keys that paste, for `Paste`."},
    TSettingValueInfo{"PasteRestore", TSettingValueKind::Number, PasteRestoreProblem,
                      "milliseconds, 0 (never) to 600,000",
                      "When the clipboard gets its earlier content back after a paste, unless something "
                      "changed it meanwhile."},
    TSettingValueInfo{
        "TargetWindow", TSettingValueKind::Text, TargetWindowValueProblem,
        "a pattern on the caption, or `exe:NAME.exe` for the program (any case); empty: any window",
        "Packets are typed only while a matching window is in front; otherwise they wait (`Waiting for "
        "<rule>`)."},
};

// Folds only the letters a to z and leaves every other byte as it is, whatever the locale: 'e' is
// 4 past 'a' and becomes 'A' + 4, 'E'. That is enough for the names in the table, which are plain
// ASCII.
char FoldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(const std::string& a, const char* b)
{
    const std::string_view other(b);
    // The sizes must be compared first: std::equal is given no end for the second range and would
    // read past it if a were longer. "eop_in" and "EOP_In" both have 6 characters and match after
    // folding; "EOP" with 3 is turned down before any character is read.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(),
                                                  [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

} // namespace

std::span<const TSettingValueInfo> SettingValues()
{
    // The span refers to kValues itself; nothing is copied, and the entries can be read at any
    // time after this call.
    return kValues;
}

const TSettingValueInfo* FindSettingValue(const std::string& name)
{
    // The loop variable has to be a reference, since its address is returned: a copy would be gone
    // when the function ends. The names differ from each other even without regard to case, so the
    // first match is the only one.
    for (const TSettingValueInfo& info : kValues)
        if (SameName(name, info.Name)) return &info;
    return nullptr;
}

const char* RegistryTypeName(TSettingValueKind kind)
{
    // There is no default label, so a compiler can warn when a new kind has no case here. The
    // empty text after the switch is reached only by a number outside the four kinds.
    switch (kind) {
    case TSettingValueKind::Text: return "REG_SZ";
    case TSettingValueKind::Number: return "REG_DWORD";
    case TSettingValueKind::TextList: return "REG_MULTI_SZ";
    case TSettingValueKind::Record: return "REG_BINARY";
    }
    return "";
}
