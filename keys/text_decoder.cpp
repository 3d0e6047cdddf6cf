/*
 * Decodes bytes piece by piece: NextCandidate cuts the next sequence by the encoding's shape, and
 * DecodeText has the system convert it or counts its bytes as invalid, then moves on by its
 * length. AnsiText runs the same loop with the system's ANSI code page and drops the count.
 */
#include "keys/text_decoder.h"

#include "keys/utf8_sequence.h"

namespace {

// The second byte of a two-byte character is never a control character
// or a blank.
bool CanFollowLeadByte(uint8_t b)
{
    return b > 0x20;
}

struct TCandidate {
    size_t Length;
    bool Valid; // worth asking the system about
};

TCandidate NextCandidate(TCodePages& pages, const TCodePageEncoding& encoding, std::string_view rest)
{
    switch (encoding.Shape) {
    case TCharShape::SingleByte: return {1, true};
    case TCharShape::DoubleByte:
        if (!pages.IsDBCSLeadByteEx(encoding.CodePage, static_cast<uint8_t>(rest[0]))) return {1, true};
        if (rest.size() < 2 || !CanFollowLeadByte(static_cast<uint8_t>(rest[1]))) return {1, false};
        return {2, true};
    case TCharShape::Utf8: {
        const TUtf8Sequence sequence = NextUtf8Sequence(rest);
        return {sequence.Length, sequence.Valid};
    }
    }
    return {1, false};
}

} // namespace

TDecodedText DecodeText(TCodePages& pages, const TCodePageEncoding& encoding, std::string_view bytes)
{
    TDecodedText decoded;
    decoded.Text.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        const std::string_view rest = bytes.substr(pos);
        const TCandidate candidate = NextCandidate(pages, encoding, rest);
        const std::string_view sequence = rest.substr(0, candidate.Length);
        // A sequence already known to be invalid never reaches the system. One that the system
        // refuses counts whole: a refused pair adds 2, a lead byte at the end adds 1.
        if (!candidate.Valid || !pages.MultiByteToWideChar(encoding.CodePage, sequence, decoded.Text))
            decoded.InvalidBytes += candidate.Length;
        pos += candidate.Length;
    }
    return decoded;
}

std::u16string AnsiText(TCodePages& pages, std::string_view bytes)
{
    // Dereferenced below without a check, because the ANSI choice gives an encoding whatever the
    // code page's shape.
    const auto ansi = FindCodePageEncoding(pages, TTextEncoding{TEncodingChoice::Ansi});
    return DecodeText(pages, *ansi, bytes).Text;
}
