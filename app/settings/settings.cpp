/*
 * Loads the settings through a reader, checks them, merges them and writes them back through a
 * writer. Reading never stops at a bad value: each read runs on its own, a failure leaves that
 * member at its initial value, and the message goes to the list that fits its weight. Writing is
 * split in two, WriteSettings for the end marker, the end key and the network address,
 * WriteOptions for the rest, and WithOptionsOf copies just the members that WriteOptions writes. A
 * new option therefore has to be added to ReadSettings, WithOptionsOf and WriteOptions alike.
 */
#include "app/settings/settings.h"

#include "app/settings/encoding_setting.h"
#include "app/settings/end_marker.h"
#include "app/settings/packet_rules.h"
#include "app/settings/setting_problems.h"
#include "app/settings/typing_method.h"
#include "components/core/sysutils.h"
#include "components/net/net_address.h"

namespace {

std::optional<std::string> EndMarkerProblem(const std::string& hex)
{
    // The bytes are not wanted, only whether the conversion throws; an exception's message is the
    // problem.
    try {
        EndMarkerFromHex(hex);
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
    return std::nullopt;
}

std::optional<std::string> KeyDelayProblem(uint32_t delay)
{
    // The delay is unsigned here, so the upper limit is the only one to test; the limit itself is
    // still allowed.
    if (delay <= kMaxKeyDelayMs) return std::nullopt;
    return "KeyDelay must be 0 to " + std::to_string(kMaxKeyDelayMs) + " milliseconds, not " +
           std::to_string(delay);
}

// Runs one value's read; a read that fails leaves the member as it was and
// is that value's one problem.
template <class Read>
bool ReadInto(Read read, std::vector<std::string>& problems)
{
    // The reads passed in assign only after the reader has returned, so an exception leaves the
    // member with its earlier value. The result tells the caller whether there is a fresh value
    // whose content is worth checking.
    try {
        read();
        return true;
    } catch (const std::exception& e) {
        problems.push_back(ExceptionMessage(e));
        return false;
    }
}

} // namespace

std::vector<std::string> SettingsProblems(const TSettings& settings)
{
    std::vector<std::string> problems;
    // All the checks run while the list is built, before the loop begins, so one bad setting does
    // not hide the next. The messages come out in the order written here.
    for (const std::optional<std::string>& problem :
         {EndMarkerProblem(settings.EndMarker), KeyDelayProblem(settings.KeyDelay),
          TranslateSettingProblem(settings.Translate), PatternSettingProblem("Filter", settings.Filter),
          PatternSettingProblem("Extract", settings.Extract), RulesSettingProblem(settings.Rules),
          NoRuleMatchProblem(settings.NoRuleMatch), EncodingTextProblem(settings.Encoding),
          TypingMethodProblem(settings.TypingMethod),
          KeyStringSettingProblem("PasteKeys", settings.PasteKeys),
          PasteRestoreTimeProblem(settings.PasteRestore)})
        if (problem) problems.push_back(*problem);
    return problems;
}

TLoadedSettings ReadSettings(TSettingsReader& reader)
{
    TLoadedSettings loaded;
    TSettings& s = loaded.Settings;
    std::vector<std::string>& problems = loaded.Problems;

    // The content is checked only after a read that worked, so the value adds one problem at most.
    // A missing value reads as empty text. Bad hex digits are reported, but the text stays in
    // EndMarker as it was read.
    if (ReadInto([&] { s.EndMarker = reader.ReadText("EOP_In").value_or(""); }, problems)) {
        if (auto problem = EndMarkerProblem(s.EndMarker)) problems.push_back(*problem);
    }
    ReadInto([&] { s.EndKeys = reader.ReadText("EOP_Out").value_or(""); }, problems);

    // Set by hand: a value that cannot be used is the same as none.
    std::vector<std::string> quiet;
    // Only 1 switches this on; 0, 2, -1 and a missing value all give false. What goes into quiet
    // is dropped when the function returns.
    ReadInto([&] { s.DeviceKeyStrings = reader.ReadNumber("DeviceKeyStrings").value_or(0) == 1; }, quiet);
    // A missing number goes through KeyDelayFromSetting as the default delay. A failed read skips
    // the assignment altogether, so KeyDelay then keeps what TSettings starts with.
    ReadInto(
        [&] { s.KeyDelay = KeyDelayFromSetting(reader.ReadNumber("KeyDelay").value_or(kDefaultKeyDelayMs)); },
        quiet);

    // The shaping: kept as written (the shaping checks it); one that cannot
    // be read at all stops typing as a bad one does.
    std::vector<std::string>& shaping = loaded.ShapingProblems;
    ReadInto([&] { s.Prefix = reader.ReadText("Prefix").value_or(""); }, shaping);
    ReadInto([&] { s.Translate = reader.ReadTextList("Translate").value_or(std::vector<std::string>{}); },
             shaping);
    ReadInto([&] { s.Filter = reader.ReadText("Filter").value_or(""); }, shaping);
    ReadInto([&] { s.Extract = reader.ReadText("Extract").value_or(""); }, shaping);
    ReadInto([&] { s.Rules = reader.ReadTextList("Rules").value_or(std::vector<std::string>{}); }, shaping);
    ReadInto([&] { s.NoRuleMatch = reader.ReadText("NoRuleMatch").value_or(""); }, shaping);

    // The device's encoding: kept as written (the main window tells about
    // one it cannot use); one of another type is a notice.
    std::vector<std::string> notText;
    // The reader's own message lands in notText and is dropped; the fixed report takes its place
    // among the notices.
    if (!ReadInto([&] { s.Encoding = reader.ReadText("Encoding").value_or(""); }, notText))
        loaded.Notices.push_back(kEncodingNotTextReport);

    // The two failures weigh differently: a value that cannot be read is a problem, while text
    // that is no address is only a notice, since the COM port is used instead. The text stays in
    // NetworkPort either way.
    if (ReadInto([&] { s.NetworkPort = reader.ReadText("NetworkPort").value_or(""); }, problems)) {
        if (auto problem = NetworkPortProblem(s.NetworkPort)) loaded.Notices.push_back(*problem);
    }
    // The requests: one of another type keeps its default and is told
    // without a box; the requests tell about values they cannot use.
    std::vector<std::string>& notices = loaded.Notices;
    const auto number = [&](const char* name, uint32_t& member) {
        ReadInto(
            [&] {
                // The member's initial value is the fallback, so a missing number changes nothing;
                // the cast to int32_t and back gives the same 32 bits. A stored -1 is kept as
                // 4294967295, and no range is checked here.
                member =
                    static_cast<uint32_t>(reader.ReadNumber(name).value_or(static_cast<int32_t>(member)));
            },
            notices);
    };
    ReadInto([&] { s.Request = reader.ReadText("Request").value_or(""); }, notices);
    number("RequestInterval", s.RequestInterval);
    ReadInto([&] { s.RequestHotkey = reader.ReadText("RequestHotkey").value_or(""); }, notices);
    ReadInto([&] { s.RequestAfterPacket = reader.ReadNumber("RequestAfterPacket").value_or(0) == 1; },
             notices);
    ReadInto([&] { s.ConnectRequest = reader.ReadText("ConnectRequest").value_or(""); }, notices);
    number("RequestTimeout", s.RequestTimeout);
    number("SkipRepeats", s.SkipRepeats);
    // The fallback is the member itself, not empty text, so a missing value keeps the default. A
    // value that is present but empty does replace it. PasteKeys below works the same way.
    ReadInto([&] { s.TypingMethod = reader.ReadText("TypingMethod").value_or(s.TypingMethod); }, notices);
    ReadInto([&] { s.PasteKeys = reader.ReadText("PasteKeys").value_or(s.PasteKeys); }, notices);
    number("PasteRestore", s.PasteRestore);
    ReadInto([&] { s.TargetWindow = reader.ReadText("TargetWindow").value_or(""); }, notices);
    return loaded;
}

void WriteSettings(const TSettings& settings, TSettingsWriter& writer)
{
    // These three are the members that WithOptionsOf leaves alone and WriteOptions does not write,
    // so the two writers never touch the same value.
    writer.WriteText("EOP_In", settings.EndMarker);
    writer.WriteText("EOP_Out", settings.EndKeys);
    writer.WriteText("NetworkPort", settings.NetworkPort);
}

std::optional<std::string> NetworkPortProblem(const std::string& text)
{
    // Empty means that no network device is set, so it must be let through before the parser sees
    // it.
    if (text.empty()) return std::nullopt;
    const TNetAddressResult address = ParseNetAddress(text);
    if (address.Ok) return std::nullopt;
    return "NetworkPort \"" + text + "\" is not a network address (" + address.Error +
           "); the COM port is used";
}

TSettings WithOptionsOf(const TSettings& base, const TSettings& options)
{
    // Starting from base keeps its EndMarker, EndKeys and NetworkPort; every other stored setting
    // is taken from options below. A member forgotten here would silently keep its old value when
    // options are applied.
    TSettings s = base;
    s.KeyDelay = options.KeyDelay;
    s.DeviceKeyStrings = options.DeviceKeyStrings;
    s.Prefix = options.Prefix;
    s.Translate = options.Translate;
    s.Filter = options.Filter;
    s.Extract = options.Extract;
    s.Rules = options.Rules;
    s.NoRuleMatch = options.NoRuleMatch;
    s.Encoding = options.Encoding;
    s.Request = options.Request;
    s.RequestInterval = options.RequestInterval;
    s.RequestHotkey = options.RequestHotkey;
    s.RequestAfterPacket = options.RequestAfterPacket;
    s.ConnectRequest = options.ConnectRequest;
    s.RequestTimeout = options.RequestTimeout;
    s.SkipRepeats = options.SkipRepeats;
    s.TypingMethod = options.TypingMethod;
    s.PasteKeys = options.PasteKeys;
    s.PasteRestore = options.PasteRestore;
    s.TargetWindow = options.TargetWindow;
    return s;
}

void WriteOptions(const TSettings& settings, TSettingsWriter& writer)
{
    writer.WriteNumber("KeyDelay", static_cast<int32_t>(settings.KeyDelay));
    // Written as exactly 1 or 0, because ReadSettings takes only 1 as on. RequestAfterPacket
    // follows the same rule.
    writer.WriteNumber("DeviceKeyStrings", settings.DeviceKeyStrings ? 1 : 0);
    writer.WriteText("Prefix", settings.Prefix);
    writer.WriteTextList("Translate", settings.Translate);
    writer.WriteText("Filter", settings.Filter);
    writer.WriteText("Extract", settings.Extract);
    writer.WriteTextList("Rules", settings.Rules);
    writer.WriteText("NoRuleMatch", settings.NoRuleMatch);
    writer.WriteText("Encoding", settings.Encoding);
    writer.WriteText("Request", settings.Request);
    // The cast keeps the 32 bits, so a number above 2147483647 is stored as a negative one and
    // ReadSettings turns it back: 4294967295 goes out as -1 and comes in as 4294967295.
    writer.WriteNumber("RequestInterval", static_cast<int32_t>(settings.RequestInterval));
    writer.WriteText("RequestHotkey", settings.RequestHotkey);
    writer.WriteNumber("RequestAfterPacket", settings.RequestAfterPacket ? 1 : 0);
    writer.WriteText("ConnectRequest", settings.ConnectRequest);
    writer.WriteNumber("RequestTimeout", static_cast<int32_t>(settings.RequestTimeout));
    writer.WriteNumber("SkipRepeats", static_cast<int32_t>(settings.SkipRepeats));
    writer.WriteText("TypingMethod", settings.TypingMethod);
    writer.WriteText("PasteKeys", settings.PasteKeys);
    writer.WriteNumber("PasteRestore", static_cast<int32_t>(settings.PasteRestore));
    writer.WriteText("TargetWindow", settings.TargetWindow);
}
