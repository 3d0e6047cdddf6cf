#pragma once
// The encoding in which a device's bytes are read before they are typed:
// the system's ANSI code page (as SerWedge always read them), UTF-8, the
// system's OEM code page, or a code page given by its number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keys/code_pages.h"

enum class TEncodingChoice { Ansi, Utf8, Oem, CodePage };

struct TTextEncoding {
    TEncodingChoice Choice = TEncodingChoice::Ansi;
    uint32_t CodePage = 0; // the number, for TEncodingChoice::CodePage

    bool operator==(const TTextEncoding&) const = default;
};

// The encoding that a setting's text names: "ANSI", "UTF-8" (or "UTF8"),
// "OEM" (in any letter case) or a code page number from 1 to 65535 in decimal digits;
// blanks around the text do not count, and the empty text is ANSI. None
// for any other text.
std::optional<TTextEncoding> ParseTextEncoding(std::string_view text);

// How the characters of a code page are built, which is what the decoder
// must know to cut bytes into characters: one byte each; one byte, or two
// where the first is a lead byte of the code page; UTF-8.
enum class TCharShape { SingleByte, DoubleByte, Utf8 };

// An encoding as the system has it: the code page that MultiByteToWideChar
// is given, the shape of its characters, and its name as messages give it
// ("UTF-8", "code page 850", "the OEM code page (850)").
struct TCodePageEncoding {
    uint32_t CodePage = 0;
    TCharShape Shape = TCharShape::SingleByte;
    std::string Name;

    // "not valid UTF-8", "not valid in code page 850".
    std::string NotValidText() const;
};

// The system's code page for the encoding. None when the code page is not
// installed, or its characters are built in a way that the decoder cannot
// cut (stateful encodings such as ISO-2022 or UTF-7, and those with
// characters of three or four bytes other than UTF-8). The ANSI code page
// is always there; were it of such a shape, its bytes are read one by one.
std::optional<TCodePageEncoding> FindCodePageEncoding(TCodePages& pages, const TTextEncoding& encoding);
