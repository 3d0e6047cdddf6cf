/*
 * Turns a packet into the one-line text of what it would type, and a typed-in text with escapes
 * into the bytes it stands for. DescribeShapedPacket settles the outcomes that type nothing first,
 * then walks the read parts in order: key strings are copied as written, other text goes through
 * DescribeLiteral. DescribeLiteral hands a character on to DescribeKeysOnly only when it is given
 * a key-press preview.
 */
#include "app/delivery/typing_preview.h"

#include "app/delivery/sent_log_line.h"
#include "components/core/sysutils.h"
#include "keys/sendkeys.h"

namespace {

std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string NotTypedItem(char16_t c)
{
    // The high byte is written only above 0xFF, so 0x1D shows two digits and 0x20AC shows four,
    // "20AC".
    const std::string hex = c > 0xFF ? HexByte(static_cast<unsigned char>(c >> 8)) : "";
    return u"{" + Widen(hex + HexByte(static_cast<unsigned char>(c & 0xFF))) + u" not typed}";
}

// A character as key presses only type it.
std::u16string DescribeKeysOnly(const TKeysOnlyPreview& keys, char16_t c)
{
    const auto key = static_cast<uint16_t>(keys.Keyboard.VkKeyScanExW(c, keys.Layout));
    // The high byte of VkKeyScanEx's answer holds the modifiers: 1 Shift, 2 Ctrl, 4 Alt. Shift is
    // masked out because it is no obstacle, which leaves 0 for a plain or shifted key and 6 for
    // Ctrl+Alt (AltGr). An answer of 0x0641 gives 6 and is shown as itself; 0x0241, Ctrl alone,
    // goes on to the Alt codes.
    const uint8_t held = static_cast<uint8_t>((key >> 8) & ~0x01);
    if (key != 0xFFFF && (key & 0xFF) != 0xFF && (held == 0 || held == 0x06)) return std::u16string(1, c);
    if (const auto digits = keys.Codes.DigitsFor(c)) return u"{Alt+" + Widen(*digits) + u"}";
    return NotTypedItem(c);
}

// Text typed as it stands, as literal typing types it: CR, LF and CR LF
// are one Enter each, tab is Tab, other control characters are left out.
std::u16string DescribeLiteral(const std::u16string& text, const TKeysOnlyPreview* keysOnly = nullptr)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            // Stepping over the LF makes the pair one Enter; the reverse order, LF then CR, gives
            // two.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += u"{ENTER}";
        } else if (c == u'\t') {
            out += u"{TAB}";
        } else if (IsNeverTypedCharacter(c)) {
            out += NotTypedItem(c);
        } else if (keysOnly) {
            out += DescribeKeysOnly(*keysOnly, c);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string TryItBytes(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            // The doubled backslash is tested before the hexadecimal form, so two backslashes
            // followed by x41 give one backslash and the plain text x41.
            if (text[i + 1] == '\\') {
                bytes += '\\';
                ++i;
                continue;
            }
            if ((text[i + 1] == 'x' || text[i + 1] == 'X') && i + 3 < text.size() &&
                HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
                bytes += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
                // The loop's own ++i makes the fourth step. In "\x41B" the digits give 4 * 16 + 1
                // = 65, "A", and reading goes on at "B". An escape cut short, such as "\x4" at the
                // end, fails the length test and stays as written.
                i += 3;
                continue;
            }
        }
        bytes += text[i];
    }
    return bytes;
}

std::u16string DescribeShapedPacket(const TShapedPacket& shaped, const TReadPacket& read,
                                    const std::string& notValid, TTypingMethod method,
                                    const TKeysOnlyPreview* keysOnly)
{
    // A key string that is not valid outranks the outcome, so it is told whatever Outcome says.
    if (!shaped.NotValid.empty()) return Widen("Not valid: " + shaped.NotValid);
    switch (shaped.Outcome) {
    case TPacketOutcome::Ignored: return Widen("Ignored: " + shaped.Reason);
    case TPacketOutcome::Empty: return Widen("Nothing to type: " + shaped.Reason);
    case TPacketOutcome::Typed: break;
    }
    const std::string notes =
        NotTypedNotes(shaped.ControlsNotTyped + read.ControlsNotTyped, read.InvalidBytes, notValid);
    if (read.NothingValid()) return Widen("Nothing to type: nothing valid" + notes);
    // With a rule, the line begins with the rule in place of "Types: ".
    const std::u16string rule = shaped.Rule ? Widen("Rule " + std::to_string(shaped.Rule->Rule) + ": ") : u"";
    if (method == TTypingMethod::Paste) {
        // Each change between pasting and typing starts a new step.
        std::u16string out;
        // Starting at -1 makes the first part that has text write its heading. Neighbouring parts
        // of the same kind then share one heading, and empty parts are skipped so that they cannot
        // split a step.
        int step = -1; // 0 typing, 1 pasting
        for (const TReadPart& part : read.Parts) {
            if (part.Text.empty()) continue;
            const int kind = part.IsKeyString ? 0 : 1;
            if (kind != step)
                out += (out.empty() ? u"" : u", then ") + std::u16string(kind ? u"pastes: " : u"types: ");
            step = kind;
            out += part.IsKeyString ? part.Text : DescribeLiteral(part.Text);
        }
        // A line without a rule begins with the heading, whose first letter is a small "p" or "t"
        // and is raised here; after "Rule 2: " it stays small.
        if (!out.empty() && rule.empty()) out[0] = static_cast<char16_t>(out[0] - u'a' + u'A');
        return rule + out + Widen(notes);
    }
    const TKeysOnlyPreview* keys = method == TTypingMethod::KeysOnly ? keysOnly : nullptr;
    std::u16string out = rule.empty() ? u"Types: " : rule;
    for (const TReadPart& part : read.Parts)
        out += part.IsKeyString ? part.Text : DescribeLiteral(part.Text, keys);
    return out + Widen(notes);
}
