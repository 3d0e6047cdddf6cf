#pragma once
// Where one UTF-8 character begins and ends, by the rules of well-formed
// UTF-8 (the Unicode Standard's table of well-formed byte sequences): a
// lead byte says how many continuation bytes follow, and the first of them
// is narrowed where the lead byte alone would allow an overlong form
// (E0, F0), a surrogate (ED) or a code point above U+10FFFF (F4). C0, C1
// and F5 to FF never begin a character, and a continuation byte (80 to BF)
// never stands alone.

#include <cstddef>
#include <string_view>

struct TUtf8Sequence {
    // Bytes taken: the whole character when Valid; otherwise the longest
    // start of one that the rules allow (at least one byte), which is
    // skipped as a unit, the next byte being read afresh.
    size_t Length = 0;
    bool Valid = false;
};

// The sequence at the start of bytes, which must not be empty. A sequence
// cut off by the end of bytes is not valid.
TUtf8Sequence NextUtf8Sequence(std::string_view bytes);
