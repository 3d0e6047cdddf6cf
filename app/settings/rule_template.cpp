/*
 * Compiles the template of a rule into items and renders them for one match. TTemplateParser walks
 * the text once, gathers plain characters into key strings, turns each $ form into an item and
 * checks its group, picture or format. Render goes through the items in order and fills pieces,
 * marked as keys, as text of the template or context, or as text from the device. The checks made
 * while parsing leave Render one way to fail: a group to be written as a number that is none. Both
 * steps find time fields through TimeFieldAt, so they agree on them.
 */
#include "app/settings/rule_template.h"

#include <algorithm>
#include <optional>

#include "keys/sendkeys.h"

namespace {

using TKind = TTemplateItem::TKind;
using TFormat = TTemplateItem::TFormat;

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsTemplateBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Tried in this order, so yyyy must stand before yy; otherwise a four-digit year would be read as
// two short ones. MM and mm differ by case alone.
const char* const kTimeFields[] = {"yyyy", "yy", "MM", "dd", "HH", "mm", "ss", "fff"};

// The picture's first field at pos, or nothing for a character written as
// it stands.
std::optional<std::string_view> TimeFieldAt(std::string_view picture, size_t pos)
{
    for (std::string_view field : kTimeFields)
        if (picture.substr(pos, field.size()) == field) return field;
    return std::nullopt;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Why a picture of the time cannot be used: letters other than its fields.
std::optional<std::string> TimePictureProblem(std::string_view picture)
{
    // Fields are skipped before letters are judged: "yyyyy" passes yyyy and reports "y", while
    // "HH:mm:sec" reports the whole run "sec".
    for (size_t pos = 0; pos < picture.size();) {
        if (const auto field = TimeFieldAt(picture, pos)) {
            pos += field->size();
        } else if (IsAsciiLetter(picture[pos])) {
            size_t end = pos;
            while (end < picture.size() && IsAsciiLetter(picture[end])) ++end;
            return std::string(picture.substr(pos, end - pos));
        } else {
            ++pos;
        }
    }
    return std::nullopt;
}

std::string Digits(int value, size_t width)
{
    // A negative value is written as 0, and a number wider than width is kept whole: 5 in width 2
    // is "05", 1234 in width 3 stays "1234".
    std::string text = std::to_string(value < 0 ? 0 : value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

std::string TrimBlanks(std::string_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsTemplateBlank(text[first])) ++first;
    while (last > first && IsTemplateBlank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

std::string NoZeros(std::string_view text)
{
    // The sign is kept in front and the zeros are counted after it: "-007" gives "-7", "00.50"
    // gives "0.50", "000" gives "0" and "00AB" gives "AB".
    size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    size_t end = start;
    while (end < text.size() && text[end] == '0') ++end;
    // One zero stays before a decimal mark, and for zero itself.
    const bool kept = end > start && (end == text.size() || text[end] == '.' || text[end] == ',');
    if (kept) --end;
    return std::string(text.substr(0, start)) + std::string(text.substr(end));
}

// The value of a few decimal digits (checked, at most four).
size_t DigitsValue(const std::string& digits)
{
    size_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<size_t>(c - '0');
    return value;
}

// Good for one Parse, as pos_ and problem_ are not reset. Trouble is reported through Fail and
// problem_, not by the return value of Item, since an item can come back although it was refused.
class TTemplateParser {
public:
    TTemplateParser(std::string_view text, const TPattern& pattern) : text_(text), pattern_(pattern) {}

    bool Parse(std::vector<TTemplateItem>& items, std::string& problem)
    {
        std::string keys;
        // Closes the run of plain characters gathered so far. Each run is checked by itself: in
        // "{$1}" KeyStringProblem gets the "{" without its "}". The item keeps the default Kind,
        // which has to be Keys for Render to treat it as such.
        const auto flushKeys = [&] {
            if (keys.empty()) return true;
            if (const auto wrong = KeyStringProblem(std::string_view(keys))) {
                problem_ = *wrong;
                return false;
            }
            TTemplateItem item;
            item.Text = keys;
            items.push_back(item);
            keys.clear();
            return true;
        };
        while (pos_ < text_.size()) {
            if (text_[pos_] != '$') {
                keys += text_[pos_++];
                continue;
            }
            std::optional<TTemplateItem> item = Item();
            // Asked before the test for no item: a refused item can also come back as nothing and
            // would otherwise be taken for a plain dollar sign.
            if (!problem_.empty()) break;
            if (!item) {
                // Item has moved past the $ only, so the next turn reads the character after it as
                // plain text: "$x" stays "$x" in the keys.
                keys += '$'; // a dollar sign that begins no item
                continue;
            }
            if (!flushKeys()) break;
            items.push_back(*item);
        }
        if (problem_.empty()) flushKeys();
        problem = problem_;
        return problem_.empty();
    }

private:
    // The item at the $ (pos_), past it; nothing for a $ that begins none
    // (pos_ then past the $ only).
    std::optional<TTemplateItem> Item()
    {
        const size_t at = pos_++;
        if (pos_ >= text_.size()) return std::nullopt;
        TTemplateItem item;
        const char c = text_[pos_];
        switch (c) {
        case '$':
            ++pos_;
            // Becomes a text item of its own, unlike a $ that begins no item, which joins the key
            // string.
            item.Kind = TKind::Text;
            item.Text = "$";
            return item;
        case '&':
            ++pos_;
            // Group keeps its default, which has to be 0, the number ${&} sets for the whole
            // match.
            item.Kind = TKind::Group;
            return item;
        case '`':
            ++pos_;
            item.Kind = TKind::Before;
            return item;
        case '\'':
            ++pos_;
            item.Kind = TKind::After;
            return item;
        case '<': return Named(at);
        case '{': return Braced(at);
        default: break;
        }
        if (!IsDecimalDigit(c)) return std::nullopt;
        // ECMAScript's rule: two digits when they name a group, else one.
        const size_t groups = pattern_.GroupCount();
        // With 12 groups $12 is group 12; with 3 it is group 1 followed by a plain 2. $01 is group
        // 1, as the pair has the value 1.
        if (pos_ + 1 < text_.size() && IsDecimalDigit(text_[pos_ + 1])) {
            const size_t two = static_cast<size_t>((c - '0') * 10 + (text_[pos_ + 1] - '0'));
            if (two >= 1 && two <= groups) {
                pos_ += 2;
                item.Kind = TKind::Group;
                item.Group = two;
                return item;
            }
        }
        const auto one = static_cast<size_t>(c - '0');
        // Reached by $0 alone and by pairs such as $00, whose value names no group.
        if (one == 0) {
            Fail("$0 names no group (the whole match is $&)");
            return std::nullopt;
        }
        if (one > groups) {
            Fail("$" + std::string(1, c) + " names no group (the pattern has " + std::to_string(groups) +
                 ")");
            return std::nullopt;
        }
        ++pos_;
        item.Kind = TKind::Group;
        item.Group = one;
        return item;
    }

    // $<name>
    std::optional<TTemplateItem> Named(size_t at)
    {
        const size_t close = text_.find('>', pos_);
        if (close == std::string_view::npos) {
            Fail("$< without its >");
            return std::nullopt;
        }
        const std::string name(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        TTemplateItem item;
        item.Kind = TKind::Group;
        item.Group = pattern_.GroupNumber(name);
        if (item.Group == 0) Fail(std::string(text_.substr(at, pos_ - at)) + " names no group");
        return item;
    }

    // ${...}
    std::optional<TTemplateItem> Braced(size_t at)
    {
        // The first } ends the item, so neither a time picture nor a pad character can be or hold
        // one.
        const size_t close = text_.find('}', pos_);
        if (close == std::string_view::npos) {
            Fail("${ without its }");
            return std::nullopt;
        }
        const std::string inside(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        const std::string whole(text_.substr(at, pos_ - at));
        TTemplateItem item;
        const size_t blank = inside.find(' ');
        const std::string word = inside.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : inside.substr(blank + 1);
        // These words come before the groups: a group named date is not reached by ${date}, but
        // can be by $<date> or ${date:trim}, where the word is not date alone.
        if (word == "date" || word == "time") {
            item.Kind = word == "date" ? TKind::Date : TKind::Time;
            // Only a missing blank brings the default picture. "${date }" has an empty picture and
            // writes nothing.
            item.Text = blank == std::string::npos ? (word == "date" ? "yyyy-MM-dd" : "HH:mm:ss") : rest;
            if (const auto wrong = TimePictureProblem(item.Text))
                Fail("unknown picture \"" + *wrong + "\" in " + whole);
            return item;
        }
        if (blank == std::string::npos) {
            const std::pair<const char*, TKind> words[] = {{"seq", TKind::Seq},
                                                           {"profile", TKind::Profile},
                                                           {"port", TKind::Port},
                                                           {"computer", TKind::Computer}};
            for (const auto& [name, kind] : words) {
                if (word != name) continue;
                item.Kind = kind;
                return item;
            }
        }
        // A group: ${1}, ${&}, ${name}, each with a format after a colon.
        const size_t colon = inside.find(':');
        // The braces hold the whole reference: with 3 groups ${12} does not fall back to group 1
        // and a plain 2, as $12 does. The length of a number is tested before DigitsValue, so its
        // sum stays small. Names are tried after numbers.
        const std::string ref = inside.substr(0, colon);
        item.Kind = TKind::Group;
        if (ref == "&") {
            item.Group = 0;
        } else if (!ref.empty() && std::all_of(ref.begin(), ref.end(), IsDecimalDigit) && ref.size() <= 2 &&
                   DigitsValue(ref) >= 1 && DigitsValue(ref) <= pattern_.GroupCount()) {
            item.Group = DigitsValue(ref);
        } else if (!ref.empty() && pattern_.GroupNumber(ref) != 0) {
            item.Group = pattern_.GroupNumber(ref);
        } else {
            const bool number = !ref.empty() && std::all_of(ref.begin(), ref.end(), IsDecimalDigit);
            Fail(number ? "${" + ref + "} names no group (the pattern has " +
                              std::to_string(pattern_.GroupCount()) + ")"
                        : "unknown item " + whole);
            return std::nullopt;
        }
        if (colon == std::string::npos) return item;
        Format(inside.substr(colon + 1), whole, item);
        return item;
    }

    void Format(const std::string& format, const std::string& whole, TTemplateItem& item)
    {
        const size_t blank = format.find(' ');
        const std::string word = format.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : format.substr(blank + 1);
        if (word == "trim" && blank == std::string::npos) {
            item.Format = TFormat::Trim;
        } else if (word == "nozeros" && blank == std::string::npos) {
            item.Format = TFormat::NoZeros;
        } else if (word == "pad") {
            item.Format = TFormat::Pad;
            // "pad 8 0": the width, then one character (a blank when none).
            size_t end = 0;
            while (end < rest.size() && IsDecimalDigit(rest[end])) ++end;
            const std::string width = rest.substr(0, end);
            const std::string fill = end < rest.size() ? rest.substr(end + 1) : std::string();
            if (width.empty() || width.size() > 4 || DigitsValue(width) > 1000 ||
                (end < rest.size() && (rest[end] != ' ' || fill.size() != 1))) {
                Fail("unknown format \"" + format + "\" in " + whole +
                     " (pad WIDTH CHARACTER, WIDTH up to 1000)");
                return;
            }
            item.Width = DigitsValue(width);
            item.Fill = fill.empty() ? ' ' : fill[0];
        } else if (word == "number") {
            item.Format = TFormat::Number;
            std::string wrong;
            const auto picture = ParseNumberPicture(rest, wrong);
            if (!picture) {
                Fail(wrong + " in " + whole);
                return;
            }
            item.Number = *picture;
        } else {
            Fail("unknown format \"" + format + "\" in " + whole);
        }
    }

    void Fail(std::string problem)
    {
        if (problem_.empty()) problem_ = std::move(problem);
    }

    // A view and a reference, not copies: the text and the pattern must outlive the parser.
    std::string_view text_;
    const TPattern& pattern_;
    size_t pos_ = 0;
    std::string problem_;
};

} // namespace

std::string FormatLocalTime(const TLocalTime& time, std::string_view picture)
{
    std::string text;
    for (size_t pos = 0; pos < picture.size();) {
        const auto field = TimeFieldAt(picture, pos);
        // Anything that is no field is copied, letters included. Pictures from a template have no
        // such letters left, as TimePictureProblem refused them.
        if (!field) {
            text += picture[pos++];
            continue;
        }
        pos += field->size();
        // A field not named here falls to the last branch and is written as milliseconds, so a new
        // entry in kTimeFields needs a branch of its own.
        if (*field == "yyyy")
            text += Digits(time.Year, 4);
        else if (*field == "yy")
            text += Digits(time.Year % 100, 2);
        else if (*field == "MM")
            text += Digits(time.Month, 2);
        else if (*field == "dd")
            text += Digits(time.Day, 2);
        else if (*field == "HH")
            text += Digits(time.Hour, 2);
        else if (*field == "mm")
            text += Digits(time.Minute, 2);
        else if (*field == "ss")
            text += Digits(time.Second, 2);
        else
            text += Digits(time.Millisecond, 3);
    }
    return text;
}

bool TRuleTemplate::Parse(std::string_view text, const TPattern& pattern, TRuleTemplate& result,
                          std::string& problem)
{
    TRuleTemplate parsed;
    // Parsed into a local object, so a refused text leaves result as it was.
    if (!TTemplateParser(text, pattern).Parse(parsed.items_, problem)) return false;
    result = std::move(parsed);
    return true;
}

// match has to come from this input and from the pattern given to Parse, as its positions and
// group numbers are used unchecked. On failure pieces keeps what was rendered before the bad
// number.
bool TRuleTemplate::Render(std::string_view input, const TPatternMatch& match, const TRuleContext& context,
                           std::vector<TTemplatePiece>& pieces, std::string& error) const
{
    using TPieceKind = TTemplatePiece::TKind;
    pieces.clear();
    const auto add = [&](TPieceKind kind, std::string text) {
        // An empty text leaves no piece, so the pieces around it meet. Neighbours of one kind are
        // joined, but keys stay apart, each as the run that KeyStringProblem passed.
        if (text.empty()) return;
        if (!pieces.empty() && pieces.back().Kind == kind && kind != TPieceKind::Keys)
            pieces.back().Text += text;
        else
            pieces.push_back({kind, std::move(text)});
    };
    for (const TTemplateItem& item : items_) {
        switch (item.Kind) {
        case TKind::Keys: add(TPieceKind::Keys, item.Text); break;
        case TKind::Text: add(TPieceKind::Text, item.Text); break;
        case TKind::Before: add(TPieceKind::DeviceText, std::string(input.substr(0, match.Begin))); break;
        case TKind::After: add(TPieceKind::DeviceText, std::string(input.substr(match.End))); break;
        case TKind::Date:
        case TKind::Time: add(TPieceKind::Text, FormatLocalTime(context.ScanTime, item.Text)); break;
        case TKind::Seq: add(TPieceKind::Text, std::to_string(context.Seq)); break;
        case TKind::Profile: add(TPieceKind::Text, context.Profile); break;
        case TKind::Port: add(TPieceKind::Text, context.Port); break;
        case TKind::Computer: add(TPieceKind::Text, context.Computer); break;
        case TKind::Group: {
            // A group that took no part in the match counts as empty text: pad fills it to the
            // full width, number refuses it.
            const TPatternSpan span = match.Group(item.Group);
            std::string text =
                span.Matched ? std::string(input.substr(span.Begin, span.End - span.Begin)) : "";
            switch (item.Format) {
            case TFormat::None: break;
            case TFormat::Trim: text = TrimBlanks(text); break;
            case TFormat::NoZeros: text = NoZeros(text); break;
            case TFormat::Pad:
                // Fills on the left and never cuts: "42" with pad 5 0 gives "00042".
                if (text.size() < item.Width) text.insert(0, item.Width - text.size(), item.Fill);
                break;
            case TFormat::Number: {
                const std::optional<std::string> number = FormatNumber(text, item.Number);
                if (!number) {
                    error = "\"" + text + "\" is not a number";
                    return false;
                }
                text = *number;
                break;
            }
            }
            add(TPieceKind::DeviceText, text);
            break;
        }
        }
    }
    return true;
}
