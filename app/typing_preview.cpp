/*
 * Turns a sample written by hand into packet bytes, and a shaped packet into one line that tells
 * what would be typed. TryItBytes handles the input side by resolving backslash escapes;
 * DescribeShapedPacket handles the output side, with literal parts spelled out by DescribeLiteral.
 * Both only build strings: no key is sent and no state is kept between calls.
 */
#include "app/typing_preview.h"

#include "components/core/sysutils.h"
#include "keys/sendkeys.h"

namespace {

// Text typed as it stands, as literal typing types it: CR, LF and CR LF
// are one Enter each, tab is Tab, other control bytes are left out.
std::string DescribeLiteral(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            // Skips the LF of a CR LF pair, so "\r\n" gives one {ENTER} while "\n\r" gives two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "{ENTER}";
        } else if (c == '\t') {
            out += "{TAB}";
        } else if (IsUntypedControlCharacter(c)) {
            out += "{" + HexByte(c) + " not typed}";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string NotTypedNote(size_t count)
{
    if (count == 0) return "";
    if (count == 1) return " (1 control character not typed)";
    return " (" + std::to_string(count) + " control characters not typed)";
}

} // namespace

std::string TryItBytes(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] == '\\') {
                bytes += '\\';
                ++i;
                continue;
            }
            // The bound on i + 3 keeps both digits inside the text. An incomplete or non-hex
            // escape such as \x4 falls through and stays as written, backslash included.
            if ((text[i + 1] == 'x' || text[i + 1] == 'X') && i + 3 < text.size() &&
                HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
                bytes += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
                // The loop's own step passes the fourth character: \x0D takes four characters and
                // gives the one byte 13.
                i += 3;
                continue;
            }
        }
        bytes += text[i];
    }
    return bytes;
}

std::string DescribeShapedPacket(const TShapedPacket& shaped)
{
    switch (shaped.Outcome) {
    case TPacketOutcome::Ignored: return "Ignored: " + shaped.Reason;
    case TPacketOutcome::Empty: return "Nothing to type: " + shaped.Reason;
    case TPacketOutcome::Typed: break;
    }
    std::string out = "Types: ";
    // Key strings are shown as they stand because they are already in key notation.
    for (const TTypingPart& part : shaped.Parts)
        out += part.IsKeyString ? part.Text : DescribeLiteral(part.Text);
    return out + NotTypedNote(shaped.ControlsNotTyped);
}
