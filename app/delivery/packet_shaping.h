#pragma once
// How a packet becomes what is typed, stage by stage:
//
//   the packet as cut, trimmed (packet_text.h)
//   -> Filter: a packet in which the pattern finds no match is ignored
//   -> Extract: only the text of the pattern's first group (the whole match
//      when it has no group) goes on; no match, and the packet is ignored
//   -> Rules (packet_rules.h): the first rule whose pattern matches gives
//      what is typed, its template's key strings as key strings and the
//      data its items insert as text; no rule, and "NoRuleMatch" types the
//      packet as it is or ignores it; data an item cannot format ignores it
//   -> Translate and typing: a translated byte becomes its key string; the
//      rest is typed as it stands, or read as a key string when the device
//      sends key strings
//   -> the end key
//
// and the Prefix typed before it all. Patterns are those of
// packets/pattern.h. With the lead bytes of the device's double-byte code
// page, Filter, Extract and Translate see characters: a pattern byte or a
// translated byte is one only where a character begins, and a character of
// two bytes is never translated, nor cut by Extract. A setting that cannot be used (a pattern or a
// Translate line written badly by hand) is a problem of the shaping; while
// one stands, every packet is ignored, so that nothing wrong is typed.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/packet_rules.h"
#include "app/settings/setting_problems.h"
#include "app/settings/translate_table.h"
#include "packets/pattern.h"

struct TSettings;

// One call to the keyboard: a key string, or text typed as it stands.
struct TTypingPart {
    bool IsKeyString = false;
    std::string Text;
    // The bytes of Text that came from the device, as [first, last) ranges
    // in order; they are read in the device's encoding. The rest is the
    // user's own text (Prefix, translations, end key), which the settings
    // give in the ANSI code page (packet_reading.h).
    std::vector<std::pair<size_t, size_t>> DeviceBytes;

    // What is typed; where it came from does not change that.
    bool operator==(const TTypingPart& other) const
    {
        return IsKeyString == other.IsKeyString && Text == other.Text;
    }
};

enum class TPacketOutcome {
    Typed,   // Parts are typed
    Empty,   // nothing to type: "(empty string not sent)"
    Ignored, // "Ignored: " and the packet
};

// The rule that gave what a packet types, and what its pattern's groups
// captured, for those that pass the fields on.
struct TRuleFields {
    struct TGroup {
        size_t Number = 0;
        std::string Name;     // empty for a group without one
        bool Matched = false; // whether the group took part in the match
        std::string Text;     // the device's bytes it captured
        bool operator==(const TGroup&) const = default;
    };
    size_t Rule = 0; // from 1
    std::vector<TGroup> Groups;
};

struct TShapedPacket {
    TPacketOutcome Outcome = TPacketOutcome::Empty;
    // The packet as the log shows it: trimmed, before Filter and Extract.
    std::string Packet;
    // Why it is ignored or empty, in words for the Options window.
    std::string Reason;
    // What the "Ignored: " line tells, when not the packet: "no rule
    // matches: ..." or "rule 2: \"12a\" is not a number".
    std::string IgnoredText;
    // The rule that gave what is typed; nothing without one.
    std::optional<TRuleFields> Rule;
    // What is typed, in order: the Prefix, the packet, the end key.
    std::vector<TTypingPart> Parts;
    // Raw control bytes of a key string device that are not typed.
    size_t ControlsNotTyped = 0;
    // A key string of the settings that cannot be typed, as the Options
    // window's Try it tells it after "Not valid: " ("Prefix \"{TAB x}\":
    // 'X' is not a valid integer value"): a Prefix or Translate one, and
    // the packet is ignored; or the end key, and the packet is typed
    // without it (BadEndKeys).
    std::string NotValid;
    // The end key given, when it cannot be typed: Parts leave it out. The
    // packet's text goes whole; the key string interpreter then reads the
    // end key on its own, and its box or error tells what is wrong.
    std::string BadEndKeys;

    // The parts one after the other, as the "Sent: " line shows them.
    std::string SentText() const;
};

struct TShapingProblem {
    std::string Setting; // "Prefix", "Translate", "Filter", "Extract", "Rules", "NoRuleMatch"
    std::string Message; // "Extract pattern is not valid: missing ) at 7"
    // For a key string: the setting and what is wrong, as Try it tells it.
    std::string NotValid;
};

class TPacketShaping {
public:
    // No shaping: packets are typed as they come.
    TPacketShaping() = default;
    // The shaping that the settings ask for (Prefix, Translate, Filter,
    // Extract, Rules, NoRuleMatch, DeviceKeyStrings). unreadable: the messages of shaping values
    // that could not be read (TLoadedSettings::ShapingProblems); each is a
    // problem too.
    explicit TPacketShaping(const TSettings& settings, const std::vector<std::string>& unreadable = {});

    const std::vector<TShapingProblem>& Problems() const { return problems_; }

    // What the packet's bytes become, with the end key given (left out,
    // into BadEndKeys, when it cannot be typed). leadBytes: those of the
    // device's double-byte code page (DeviceLeadBytes); none for one byte
    // per character. context: what a rule's items insert besides the
    // device's data (the scan's time, the counter, the names).
    TShapedPacket Shape(const std::string& packetData, const std::string& endKeys,
                        const TByteSet& leadBytes = TByteSet(), const TRuleContext& context = {}) const;

    bool HasRules() const { return !rules_.empty(); }

private:
    void TypeTranslated(const std::string& text, const TByteSet& leadBytes, TShapedPacket& shaped) const;
    // The parts of the first rule that matches text; the packet as it is
    // when none does and NoRuleMatch says Type; NotTyped when the packet is
    // ignored or empty for the rules (shaped says why).
    enum class TByRules { Typed, AsItIs, NotTyped };
    TByRules TypeByRules(const std::string& text, const TByteSet& leadBytes, const TRuleContext& context,
                         TShapedPacket& shaped) const;

    std::string prefix_;
    TTranslateTable translate_;
    std::optional<TPattern> filter_;
    std::optional<TPattern> extract_;
    bool deviceKeyStrings_ = false;
    std::vector<TPacketRule> rules_;
    TNoRuleMatch noRuleMatch_ = TNoRuleMatch::Type;
    std::vector<TShapingProblem> problems_;
};
