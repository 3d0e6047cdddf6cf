/*
 * Reads the text of a request into a list of steps and writes such a list back as text.
 * ParseRequestText walks the text once: plain characters and escapes go through AddByte into write
 * steps, items in braces through ReadItem into steps with a time. The first error ends the walk
 * and empties the list, so a caller gets either the whole request or none of it.
 */
#include "app/settings/request_text.h"

#include <cctype>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct TItemName {
    const char* Name;
    TLineStep::TKind Kind;
};
constexpr TItemName kItems[] = {{"BREAK", TLineStep::TKind::Break},
                                {"DTR", TLineStep::TKind::Dtr},
                                {"RTS", TLineStep::TKind::Rts},
                                {"WAIT", TLineStep::TKind::Wait}};

// index counts from 0 and the message from 1: the backslash in "ab\q" has index 2 and is reported
// at 3.
std::string At(size_t index)
{
    return " at " + std::to_string(index + 1);
}

void AddByte(TLineSteps& steps, char byte)
{
    // Bytes in a row share one step: "a\r{WAIT 5}b" gives a write of two bytes, the pause and a
    // write of one byte. This counts on a default TLineStep being a Write.
    if (steps.empty() || steps.back().Kind != TLineStep::TKind::Write) steps.push_back({});
    steps.back().Bytes += byte;
}

// The item in text[open, close]: "{DTR 100}".
std::optional<TLineStep> ReadItem(const std::string& item, size_t open, std::string& error)
{
    const size_t blank = item.find(' ');
    const std::string name = Upper(item.substr(0, blank));
    const TItemName* found = nullptr;
    for (const TItemName& row : kItems)
        if (name == row.Name) found = &row;
    if (!found) {
        error = "unknown item {" + item + "}" + At(open);
        return std::nullopt;
    }
    const std::string range =
        "{" + name + " ms} needs milliseconds from 1 to " + std::to_string(kMaxLineItemMs);
    // Without a blank, digits is the item's size; with nothing but blanks after the name it is
    // npos. Both mean that the number is missing.
    size_t digits = blank == std::string::npos ? item.size() : item.find_first_not_of(' ', blank);
    if (digits == std::string::npos || digits >= item.size()) {
        error = range + At(open);
        return std::nullopt;
    }
    uint32_t ms = 0;
    for (size_t i = digits; i < item.size(); ++i) {
        // The limit is tested before the next digit is added, so ms stays at 50009 or less and
        // cannot overflow, however many digits follow.
        if (!std::isdigit(static_cast<unsigned char>(item[i])) || ms > kMaxLineItemMs) {
            error = range + At(open);
            return std::nullopt;
        }
        ms = ms * 10 + static_cast<uint32_t>(item[i] - '0');
    }
    // The loop does not test the value after the last digit: "6000" and "0" get this far.
    if (ms < 1 || ms > kMaxLineItemMs) {
        error = range + At(open);
        return std::nullopt;
    }
    return TLineStep{found->Kind, {}, ms};
}

} // namespace

TRequestText ParseRequestText(const std::string& text)
{
    TRequestText out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 >= text.size()) {
                out.Error = "\\ without an escape" + At(i);
                break;
            }
            const char e = text[i + 1];
            switch (e) {
            case 'r': AddByte(out.Steps, '\r'); break;
            case 'n': AddByte(out.Steps, '\n'); break;
            case 't': AddByte(out.Steps, '\t'); break;
            case 'e': AddByte(out.Steps, '\x1B'); break;
            case '\\': AddByte(out.Steps, '\\'); break;
            case 'x': {
                const int high = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
                const int low = i + 3 < text.size() ? HexDigit(text[i + 3]) : -1;
                if (high < 0 || low < 0) {
                    out.Error = "\\x needs two hexadecimal digits" + At(i);
                    break;
                }
                AddByte(out.Steps, static_cast<char>(high * 16 + low));
                i += 2;
                break;
            }
            default: out.Error = std::string("unknown escape \\") + e + At(i); break;
            }
            // A break inside the switch leaves only the switch; this one ends the loop.
            if (!out.Error.empty()) break;
            // With the loop's own ++i this passes the two characters of an escape; \x41 has
            // already added 2 for its digits, 4 in all.
            ++i;
        } else if (c == '{') {
            const size_t close = text.find('}', i);
            if (close == std::string::npos) {
                out.Error = "missing }" + At(i);
                break;
            }
            const auto step = ReadItem(text.substr(i + 1, close - i - 1), i, out.Error);
            if (!step) break;
            out.Steps.push_back(*step);
            i = close;
        } else if (c == '}') {
            out.Error = "} without {" + At(i);
            break;
        } else {
            AddByte(out.Steps, c);
        }
    }
    if (!out.Error.empty()) out.Steps.clear();
    return out;
}

// Bytes go out unescaped, so the result need not parse again: a brace written \x7B comes back as a
// bare {.
std::string DescribeSteps(const TLineSteps& steps)
{
    std::string out;
    for (const TLineStep& step : steps) {
        switch (step.Kind) {
        case TLineStep::TKind::Write: out += step.Bytes; break;
        case TLineStep::TKind::Break: out += "{BREAK " + std::to_string(step.Ms) + "}"; break;
        case TLineStep::TKind::Dtr: out += "{DTR " + std::to_string(step.Ms) + "}"; break;
        case TLineStep::TKind::Rts: out += "{RTS " + std::to_string(step.Ms) + "}"; break;
        case TLineStep::TKind::Wait: out += "{WAIT " + std::to_string(step.Ms) + "}"; break;
        }
    }
    return out;
}
