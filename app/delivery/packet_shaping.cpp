/*
 * Compiles the shaping settings once, then turns each packet into the parts to type or into a
 * reason why nothing is typed. The constructor gathers the problems of the settings, and Shape
 * ignores packets that are not blank while there is one. Shape trims the packet, filters it, cuts
 * it with the extract pattern, lets the rules or the translate table make the parts, and adds the
 * end key last. The helpers append to the same TShapedPacket and record which bytes came from the
 * device, which the later decoding depends on.
 */
#include "app/delivery/packet_shaping.h"

#include "app/delivery/packet_text.h"
#include "app/settings/settings.h"
#include "keys/sendkeys.h"

namespace {

// Only a problem text counts as a failure: a setting that gives neither a pattern nor a problem
// just leaves its step out of Shape.
std::optional<TPattern> CompileSetting(const std::string& setting, const std::string& text,
                                       std::vector<TShapingProblem>& problems)
{
    std::string problem;
    std::optional<TPattern> pattern = CompilePatternSetting(setting, text, problem);
    if (!problem.empty()) problems.push_back({setting, problem, ""});
    return pattern;
}

} // namespace

std::string TShapedPacket::SentText() const
{
    std::string text;
    for (const TTypingPart& part : Parts) text += part.Text;
    return text;
}

// A failed check does not stop the later ones, so one pass finds the problems of all these
// settings. Shape reports only the first, which makes the order here matter: unreadable values
// come before invalid ones.
TPacketShaping::TPacketShaping(const TSettings& settings, const std::vector<std::string>& unreadable)
    : prefix_(settings.Prefix), deviceKeyStrings_(settings.DeviceKeyStrings)
{
    for (const std::string& message : unreadable) problems_.push_back({"", message, ""});
    if (const std::optional<std::string> problem = KeyStringProblem(std::string_view(prefix_)))
        problems_.push_back({"Prefix", "Prefix is not valid: " + *problem, "Prefix " + *problem});
    std::string translateProblem;
    if (!TTranslateTable::Parse(settings.Translate, translateProblem)) {
        problems_.push_back(
            {"Translate", "Translate is not valid: " + translateProblem, "Translate " + translateProblem});
    } else {
        std::string unused;
        translate_ = *TTranslateTable::Parse(settings.Translate, unused);
    }
    filter_ = CompileSetting("Filter", settings.Filter, problems_);
    extract_ = CompileSetting("Extract", settings.Extract, problems_);
    const std::vector<std::string> lines = RuleLines(settings.Rules);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string problem;
        std::optional<TPacketRule> rule = ParsePacketRule(lines[i], problem);
        // Numbers count the lines from 1, failed ones included. TypeByRules numbers by the place
        // in rules_ instead; the two agree because a failed line leaves a problem, and Shape then
        // never gets to the rules.
        const std::string number = std::to_string(i + 1);
        if (rule)
            rules_.push_back(std::move(*rule));
        else
            problems_.push_back({"Rules", "Rules is not valid: rule " + number + ": " + problem,
                                 "Rule " + number + ": " + problem});
    }
    if (const std::optional<TNoRuleMatch> noRuleMatch = NoRuleMatchFromText(settings.NoRuleMatch))
        noRuleMatch_ = *noRuleMatch;
    else
        problems_.push_back({"NoRuleMatch", *NoRuleMatchProblem(settings.NoRuleMatch), ""});
}

TShapedPacket TPacketShaping::Shape(const std::string& packetData, const std::string& endKeys,
                                    const TByteSet& leadBytes, const TRuleContext& context) const
{
    TShapedPacket shaped;
    shaped.Packet = TrimPacketText(packetData);
    if (shaped.Packet.empty()) {
        shaped.Outcome = TPacketOutcome::Empty;
        shaped.Reason = "nothing but blanks and control characters";
        return shaped;
    }
    // Holds for the early returns below that set no outcome of their own; it becomes Typed only
    // once there are parts to type.
    shaped.Outcome = TPacketOutcome::Ignored;
    if (!problems_.empty()) {
        shaped.Reason = problems_[0].Message;
        shaped.NotValid = problems_[0].NotValid;
        return shaped;
    }
    // The filter sees the whole trimmed packet, before Extract cuts anything from it.
    if (filter_ && !filter_->Matches(shaped.Packet, leadBytes)) {
        shaped.Reason = "the Filter finds no match";
        return shaped;
    }
    std::string text = shaped.Packet;
    if (extract_) {
        TPatternMatch m;
        if (!extract_->Search(text, m, leadBytes)) {
            shaped.Reason = "the Extract pattern finds no match";
            return shaped;
        }
        // Without a group the whole match is taken, otherwise the first group alone. If the match
        // covers 0 to 4 of "AB12" and the group 2 to 4, "12" goes on. A first group that took no
        // part in the match gives empty text, which ends as Empty below.
        if (!extract_->HasGroup())
            text = text.substr(m.Begin, m.End - m.Begin);
        else
            text = m.Groups[0].Matched ? text.substr(m.Groups[0].Begin, m.Groups[0].End - m.Groups[0].Begin)
                                       : std::string();
        if (text.empty()) {
            shaped.Outcome = TPacketOutcome::Empty;
            shaped.Reason = "the Extract pattern takes nothing";
            return shaped;
        }
    }
    if (!prefix_.empty()) shaped.Parts.push_back({true, prefix_, {}});
    switch (rules_.empty() ? TByRules::AsItIs : TypeByRules(text, leadBytes, context, shaped)) {
    case TByRules::Typed: break;
    case TByRules::AsItIs: TypeTranslated(text, leadBytes, shaped); break;
    // Drops the prefix pushed above; TypeByRules has already set the outcome and the reason.
    case TByRules::NotTyped: shaped.Parts.clear(); return shaped;
    }
    shaped.Outcome = TPacketOutcome::Typed;
    if (const std::optional<std::string> problem = KeyStringProblem(std::string_view(endKeys))) {
        // The packet goes; its end key, which cannot be typed, is told.
        shaped.BadEndKeys = endKeys;
        shaped.NotValid = "End key " + *problem;
    } else if (deviceKeyStrings_ && !shaped.Parts.empty() && shaped.Parts.back().IsKeyString) {
        // As ever, the end key goes with the device's key string (the last
        // part) in one call.
        shaped.Parts.back().Text += endKeys;
    } else if (!endKeys.empty()) {
        shaped.Parts.push_back({true, endKeys, {}});
    }
    return shaped;
}

// The first rule whose pattern matches decides alone: when its template fails or gives nothing,
// later rules are not tried. NotTyped comes with Outcome and Reason filled in; for Typed and
// AsItIs the caller sets the outcome.
TPacketShaping::TByRules TPacketShaping::TypeByRules(const std::string& text, const TByteSet& leadBytes,
                                                     const TRuleContext& context, TShapedPacket& shaped) const
{
    for (size_t i = 0; i < rules_.size(); ++i) {
        const TPacketRule& rule = rules_[i];
        TPatternMatch match;
        if (!rule.Pattern.Search(text, match, leadBytes)) continue;
        const std::string number = std::to_string(i + 1);
        std::vector<TTemplatePiece> pieces;
        std::string error;
        if (!rule.Template.Render(text, match, context, pieces, error)) {
            shaped.Outcome = TPacketOutcome::Ignored;
            shaped.Reason = "rule " + number + ": " + error;
            shaped.IgnoredText = shaped.Reason;
            return TByRules::NotTyped;
        }
        TRuleFields fields;
        fields.Rule = i + 1;
        for (size_t n = 1; n <= rule.Pattern.GroupCount(); ++n) {
            // Group counts from 1 but Names() from 0. A group that did not match is kept with
            // empty text, so the numbers of those after it do not shift.
            const TPatternSpan span = match.Group(n);
            fields.Groups.push_back({n, rule.Pattern.Names()[n - 1], span.Matched,
                                     span.Matched ? text.substr(span.Begin, span.End - span.Begin) : ""});
        }
        shaped.Rule = std::move(fields);
        // The prefix may already be in Parts, so only growth from here shows that the rule gave
        // something.
        const size_t before = shaped.Parts.size();
        for (const TTemplatePiece& piece : pieces) {
            switch (piece.Kind) {
            case TTemplatePiece::TKind::Keys: shaped.Parts.push_back({true, piece.Text, {}}); break;
            // Only this kind goes through the translate table and gets device ranges; the other
            // two are later read as ANSI text.
            case TTemplatePiece::TKind::DeviceText: TypeTranslated(piece.Text, leadBytes, shaped); break;
            case TTemplatePiece::TKind::Text: shaped.Parts.push_back({false, piece.Text, {}}); break;
            }
        }
        if (shaped.Parts.size() == before) {
            shaped.Outcome = TPacketOutcome::Empty;
            shaped.Reason = "rule " + number + " gives nothing to type";
            return TByRules::NotTyped;
        }
        return TByRules::Typed;
    }
    if (noRuleMatch_ == TNoRuleMatch::Type) return TByRules::AsItIs;
    shaped.Outcome = TPacketOutcome::Ignored;
    shaped.Reason = "no rule matches";
    shaped.IgnoredText = "no rule matches: " + shaped.Packet;
    return TByRules::NotTyped;
}

namespace {

// The bytes of the character at pos: two for a lead byte and a byte that
// can follow it (never a control character or a blank).
size_t CharacterLength(const std::string& text, size_t pos, const TByteSet& leadBytes)
{
    // A lead byte at the end, or before a byte up to 0x20, stands alone. With 0x81 as a lead byte,
    // 0x81 0x0D leaves the 0x0D to be handled by itself. The cast is needed because a signed char
    // from 0x80 up would be negative and pass for a control.
    if (!leadBytes.Has(static_cast<uint8_t>(text[pos])) || pos + 1 >= text.size() ||
        static_cast<unsigned char>(text[pos + 1]) <= 0x20)
        return 1;
    return 2;
}

} // namespace

// Appends the parts for text in one of two forms: a single key string when deviceKeyStrings_ is
// set, otherwise literal runs with key strings between them.
void TPacketShaping::TypeTranslated(const std::string& text, const TByteSet& leadBytes,
                                    TShapedPacket& shaped) const
{
    // A character of two bytes is the device's text as it stands: neither
    // of its bytes is translated (nor a raw control byte).
    std::vector<bool> inPair;
    if (!leadBytes.Empty()) {
        inPair.assign(text.size(), false);
        for (size_t pos = 0; pos < text.size();) {
            const size_t length = CharacterLength(text, pos, leadBytes);
            if (length == 2) inPair[pos] = inPair[pos + 1] = true;
            pos += length;
        }
    }
    // Null means the byte is not translated; an empty key string means it is translated to
    // nothing. The two must stay distinct.
    const auto keysFor = [&](size_t i) -> const std::string* {
        if (!inPair.empty() && inPair[i]) return nullptr;
        return translate_.KeysFor(static_cast<unsigned char>(text[i]));
    };
    if (deviceKeyStrings_) {
        // One key string: the device's, with each translated byte's key
        // string in its place and its raw control bytes (those that
        // literal typing does not type either) left out and counted: they
        // would act in the target. Key string items such as ^v or {BS}
        // keep their meaning.
        TTypingPart keys{true, {}, {}};
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const auto b = static_cast<unsigned char>(c);
            // Asked before the control check, so a control byte with a translation is typed as its
            // keys and not counted as left out.
            if (const std::string* translated = keysFor(i)) {
                keys.Text += *translated;
            } else if (IsUntypedControlCharacter(b)) {
                ++shaped.ControlsNotTyped;
            } else {
                // A new range starts whenever translated keys came in between. For a, tab, b with
                // tab translated to {TAB}, Text is a{TAB}b and the ranges are 0 to 1 and 6 to 7.
                // End keys appended later lie outside them.
                if (keys.DeviceBytes.empty() || keys.DeviceBytes.back().second != keys.Text.size())
                    keys.DeviceBytes.push_back({keys.Text.size(), keys.Text.size()});
                keys.Text += c;
                keys.DeviceBytes.back().second = keys.Text.size();
            }
        }
        // Added even when its text is empty, so that Shape can join the end key to it when it is
        // the last part.
        shaped.Parts.push_back(keys);
        return;
    }
    // Typed as it stands, but each translated byte as its key string.
    std::string literal;
    const auto flushLiteral = [&] {
        if (!literal.empty()) shaped.Parts.push_back({false, literal, {{0, literal.size()}}});
        literal.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const std::string* translated = keysFor(i);
        if (!translated) {
            literal += text[i];
            continue;
        }
        // The run so far must go first to keep the packet's order: a, tab, b gives the parts a,
        // {TAB}, b. An empty translation adds no part but still splits the run.
        flushLiteral();
        if (!translated->empty()) shaped.Parts.push_back({true, *translated, {}});
    }
    // The text after the last translated byte is still waiting here.
    flushLiteral();
}
