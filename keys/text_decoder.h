#pragma once
// Turns bytes in an encoding into UTF-16 text. The bytes are cut into the
// sequences that may form one character each (by the encoding's shape),
// and the system converts each sequence; a sequence that is not valid, or
// that the system refuses, is skipped and its bytes counted. Nothing is
// ever put in its place, so no byte becomes a character that it is not.

#include <cstddef>
#include <string>
#include <string_view>

#include "keys/code_pages.h"
#include "keys/text_encoding.h"

struct TDecodedText {
    std::u16string Text;     // surrogate pairs for characters above U+FFFF
    size_t InvalidBytes = 0; // bytes skipped
};

// How the bytes are cut, by shape:
// - single-byte code pages: each byte is a sequence;
// - double-byte code pages: a lead byte (IsDBCSLeadByteEx) and the byte
//   after it, a byte of its own otherwise. A lead byte at the end, or before
//   a control character or blank (which no such code page has as the second
//   byte of a character), is skipped alone, and the byte after it is read
//   afresh;
// - UTF-8: as utf8_sequence.h says; the bytes that do not form a valid
//   sequence are skipped without asking the system.
TDecodedText DecodeText(TCodePages& pages, const TCodePageEncoding& encoding, std::string_view bytes);

// The bytes read in the system's ANSI code page, bytes that it cannot read
// left out: for text that the program's own windows and settings give in
// that code page.
std::u16string AnsiText(TCodePages& pages, std::string_view bytes);
