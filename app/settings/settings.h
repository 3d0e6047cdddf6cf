#pragma once
// The per-user settings as one plain value: what the main window shows and
// saves, and what the typing path reads for every packet. The registry
// (or any other store) is reached through TSettingsReader and
// TSettingsWriter, so that reading, checking and writing every value stays
// in this one place.
//
// A new setting is a member of TSettings, a line in ReadSettings, a check in
// SettingsProblems when it has bad values, and a line in WriteSettings when
// "Save current settings" writes it, or in WriteOptions when the Options
// window does.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/typing_settings.h"

// Where the settings live under HKEY_CURRENT_USER.
inline constexpr char kSettingsKey[] = "Software\\Tevrin\\SerWedge";

struct TSettings {
    // "EOP_In": the end-of-packet marker as the user wrote it, hexadecimal
    // digit pairs ("0D0A"); kept as text, also when it does not convert.
    std::string EndMarker;
    // "EOP_Out": the key string typed after each packet ("{enter}", ...).
    std::string EndKeys;
    // "DeviceKeyStrings" = 1: the device's text is read as key strings.
    bool DeviceKeyStrings = false;
    // "KeyDelay": milliseconds between two typed characters.
    uint32_t KeyDelay = kDefaultKeyDelayMs;
    // How each packet is shaped before it is typed (packet_shaping.h); an
    // empty value is off. "Prefix": a key string typed before each packet.
    // "Translate" (a multi-string): "HH=KEYSTRING" lines. "Filter" and
    // "Extract": patterns (packets/pattern_syntax.h). Kept as written, also
    // when they cannot be used: the shaping tells about those.
    std::string Prefix;
    std::vector<std::string> Translate;
    std::string Filter;
    std::string Extract;
    // "Rules" (a multi-string): "PATTERN => TEMPLATE" lines, tried in order
    // on the packet as Filter and Extract leave it; "NoRuleMatch": "Type"
    // (also empty) or "Ignore" (packet_rules.h). Kept as written.
    std::vector<std::string> Rules;
    std::string NoRuleMatch;
    // "Encoding": the encoding of the device's bytes as the user wrote it
    // ("ANSI", "UTF-8", "OEM", "850"; empty: ANSI).
    std::string Encoding;
    // Requests to the device (request_settings.h): "Request" and
    // "ConnectRequest" as written (request_text.h), "RequestInterval" (ms,
    // 0 off), "RequestHotkey" (a key as a key string writes it),
    // "RequestAfterPacket" = 1, "RequestTimeout" (ms, 0 not watched) and
    // "SkipRepeats" (ms, 0 off). Kept as read; the requests tell about a
    // value they cannot use and leave it off.
    std::string Request;
    uint32_t RequestInterval = 0;
    std::string RequestHotkey;
    bool RequestAfterPacket = false;
    std::string ConnectRequest;
    uint32_t RequestTimeout = 2000;
    uint32_t SkipRepeats = 0;
    // "NetworkPort": the address of a network device ("scale-1:4001",
    // "rfc2217://scale-1:4001"; components/net/net_address.h) as the user
    // wrote it; empty: the COM port of "ComConfig".
    std::string NetworkPort;
    // How the packets go to the target (typing_method.h): "TypingMethod"
    // as written ("Keys", "Paste", "KeysOnly"), "PasteKeys" (the key string
    // that pastes) and "PasteRestore" (ms until the clipboard is given
    // back, 0 never).
    std::string TypingMethod = "Keys";
    std::string PasteKeys = "^v";
    uint32_t PasteRestore = 500;
    // "TargetWindow": packets are typed only while a window that the rule
    // matches is in front (target_window.h); empty: any window.
    std::string TargetWindow;

    bool operator==(const TSettings&) const = default;
};

// One message per value that cannot be used, in the order of the members;
// empty when every value is good.
std::vector<std::string> SettingsProblems(const TSettings& settings);

// The stored values, by name. Each read gives nothing for a missing value
// and raises an exception with the store's message for a value that cannot
// be read as asked (one of another type).
class TSettingsReader {
public:
    virtual ~TSettingsReader() = default;
    virtual std::optional<std::string> ReadText(const std::string& name) = 0;
    virtual std::optional<int32_t> ReadNumber(const std::string& name) = 0;
    // A list of texts (a multi-string; a single text is a list of one).
    virtual std::optional<std::vector<std::string>> ReadTextList(const std::string& name) = 0;
};

// Each write raises an exception with the store's message when it fails.
class TSettingsWriter {
public:
    virtual ~TSettingsWriter() = default;
    virtual void WriteText(const std::string& name, const std::string& value) = 0;
    virtual void WriteNumber(const std::string& name, int32_t value) = 0;
    virtual void WriteTextList(const std::string& name, const std::vector<std::string>& value) = 0;
};

struct TLoadedSettings {
    TSettings Settings;
    // One message per value that could not be read or is not good, in the
    // order of the members. A value that could not be read keeps its
    // default; a bad marker text is kept as it is.
    std::vector<std::string> Problems;
    // One message per value of the shaping that could not be read (one of
    // another type): like a pattern that is not valid, each stops typing
    // until the value is mended, and is told the same way.
    std::vector<std::string> ShapingProblems;
    // One message per value set by hand that cannot be used and is told
    // without a box (the "Encoding" of another type than text).
    std::vector<std::string> Notices;
    // The names of the values that the administrator's policy sets
    // (ReadLayeredSettings, settings_policy.h); none from ReadSettings.
    std::vector<std::string> Enforced;
};

// Missing values keep their defaults. "DeviceKeyStrings" and "KeyDelay" may
// be set by hand; one of another type or out of range gives the default
// without a message, as a missing one does. The shaping's values are kept
// as written; one that cannot be read is a problem of the shaping.
// "Encoding" is kept as written (the main window tells about one it cannot
// use); one of another type is a notice. The request values are kept as
// read; one of another type keeps its default and is a notice. "NetworkPort"
// is kept as written; one of another type is a problem, one that is not an
// address a notice (the COM port is used meanwhile).
TLoadedSettings ReadSettings(TSettingsReader& reader);

// What "Save current settings" writes: "EOP_In", "EOP_Out", then
// "NetworkPort". Stops at the first write that fails.
void WriteSettings(const TSettings& settings, TSettingsWriter& writer);

// Why a stored "NetworkPort" cannot be used; nothing for an address or the
// empty text.
std::optional<std::string> NetworkPortProblem(const std::string& text);

// base with the values that the Options window edits taken from options:
// the key delay, DeviceKeyStrings, the encoding, the shaping and the
// requests.
TSettings WithOptionsOf(const TSettings& base, const TSettings& options);

// What the Options window's OK writes: "KeyDelay", "DeviceKeyStrings",
// "Prefix", "Translate", "Filter", "Extract", "Rules", "NoRuleMatch",
// "Encoding", then the request values. Stops at the first write that fails.
void WriteOptions(const TSettings& settings, TSettingsWriter& writer);
