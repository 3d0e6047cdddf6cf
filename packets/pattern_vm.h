#pragma once
// The matcher: runs a compiled pattern over the input as a Pike VM.
//
// All the ways the pattern can go on are followed at once, as threads, one
// list of them per input position in priority order; a thread carries its
// capture positions and, for the Enter/Check guard, the depth of the
// outermost repetition pass that has consumed nothing yet. Two threads at
// the same instruction in the same state have the same future, so only the
// first (the one with priority) is kept: a list never holds more threads
// than the program has instructions times its guard depths, whatever the
// input. Each input byte is looked at once per thread; nothing recurses, so
// the time grows with the input's length times the pattern's size, and the
// memory with the pattern's size only.
//
// Leftmost-first, as a backtracking matcher would find it: the search tries
// each start position from the left; at one position, the match of the
// thread with the highest priority wins, and the threads behind it stop.
//
// Given the lead bytes of a double-byte code page, the input is read a
// character at a time: a lead byte and the byte after it (unless that is a
// control character or a blank) are one character, which an instruction
// that consumes tests by its first byte and consumes whole. Matches begin
// and end, and groups are cut, only between characters.

#include <cstddef>
#include <string_view>

#include "packets/byte_set.h"
#include "packets/pattern_program.h"

#include <vector>

// Where a group matched, when it took part in the match.
struct TPatternSpan {
    bool Matched = false;
    size_t Begin = 0;
    size_t End = 0;
};

struct TPatternMatch {
    size_t Begin = 0; // the whole match: Begin to End
    size_t End = 0;
    std::vector<TPatternSpan> Groups; // group n at Groups[n - 1], one for each group of the pattern

    // Group n (0: the whole match); a group the pattern lacks took no part.
    TPatternSpan Group(size_t n) const
    {
        if (n == 0) return {true, Begin, End};
        return n <= Groups.size() ? Groups[n - 1] : TPatternSpan();
    }
};

// Searches the input for the first match; false when there is none.
// leadBytes: those of the input's double-byte code page; none (the
// default) for one byte per character.
bool RunPattern(const TPatternProgram& program, std::string_view input, TPatternMatch& match,
                const TByteSet& leadBytes = TByteSet());
