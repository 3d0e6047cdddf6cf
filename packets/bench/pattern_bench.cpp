// Time to search a 16 KB packet (16384 bytes, the largest a port's driver
// queue hands over at once is 4096; the detector's buffer holds more) with
// the patterns users write, and with those that make backtracking matchers
// take exponential time. Each figure is one complete search.
//
// Then the time to compile the costliest patterns of at most 1000
// characters we know, accepted at the size limit or refused beyond it
// (at start, and in the Options window at each key, a pattern is
// compiled; it must never hold the program up). Each figure is one
// compile, parse included.

#include <benchmark/benchmark.h>

#include <string>

#include "packets/pattern.h"

namespace {

constexpr size_t kPacketSize = 16 * 1024;

std::string Repeated(const std::string& unit, size_t size)
{
    std::string s;
    while (s.size() < size) s += unit;
    s.resize(size);
    return s;
}

void Search(benchmark::State& state, const char* patternText, const std::string& packet, bool expectMatch)
{
    TPattern pattern;
    TPatternError error;
    if (!TPattern::Compile(patternText, pattern, error)) {
        state.SkipWithError(error.Text().c_str());
        return;
    }
    TPatternMatch match;
    if (pattern.Search(packet, match) != expectMatch) {
        state.SkipWithError("unexpected result");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pattern.Search(packet, match));
        benchmark::DoNotOptimize(match);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(packet.size()));
}

// Every group captured: the search's time grows with the input's length
// alone (the fitted complexity is printed as BigO), whatever the number of
// groups. A balance's lines, the last one the reading wanted; the pattern
// anchored at the end, so that every line is looked at on the way.
void BM_AllGroupsCapturedLinear(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    const std::string packet = Repeated("S D     0.120 g\r\n", size - 16) + "S S     0.125 g";
    TPattern pattern;
    TPatternError error;
    TPattern::Compile("(?<status>S ([SD]))\\s+(-?)(\\d+)\\.(\\d+)\\s+(?<unit>\\S+)$", pattern, error);
    TPatternMatch match;
    if (!pattern.Search(packet, match) || match.Groups.size() != 6 ||
        match.Group(4).End - match.Group(4).Begin != 1) {
        state.SkipWithError("unexpected result");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pattern.Search(packet, match));
        benchmark::DoNotOptimize(match);
    }
    state.SetComplexityN(static_cast<int64_t>(size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(packet.size()));
}
BENCHMARK(BM_AllGroupsCapturedLinear)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// Scale lines; the reading wanted is in the last one (the pattern is
// anchored at the end), so every line's number is looked at on the way.
void BM_ExtractReadingAtTheEnd(benchmark::State& state)
{
    static const std::string packet =
        Repeated("ST,GS,+  12.345kg\r\n", kPacketSize - 17) + "ST,GS,+  99.999kg";
    Search(state, "([+-]?\\d+\\.\\d+)\\s*kg$", packet, true);
}
BENCHMARK(BM_ExtractReadingAtTheEnd)->Unit(benchmark::kMicrosecond);

// A filter on the first bytes: decided at once.
void BM_FilterAnchored(benchmark::State& state)
{
    static const std::string packet = Repeated("ST,GS,+  12.345kg\r\n", kPacketSize);
    Search(state, "^ST,", packet, true);
}
BENCHMARK(BM_FilterAnchored)->Unit(benchmark::kMicrosecond);

// A GS1 field after a group separator that never comes: the search skips
// from one possible first byte to the next.
void BM_NoMatchSkipping(benchmark::State& state)
{
    static const std::string packet = Repeated("0109501101530008172512311012345678 ", kPacketSize);
    Search(state, "\\x1D(\\d{14})", packet, false);
}
BENCHMARK(BM_NoMatchSkipping)->Unit(benchmark::kMicrosecond);

// Every byte can start a match that fails only at the end.
void BM_WordsThenEnd(benchmark::State& state)
{
    static const std::string packet = Repeated("an overly long sentence with words ", kPacketSize - 1) + "!";
    Search(state, "^(\\w+\\s?)*$", packet, false);
}
BENCHMARK(BM_WordsThenEnd)->Unit(benchmark::kMicrosecond);

void BM_NestedAlternativesNoMatch(benchmark::State& state)
{
    static const std::string packet = std::string(kPacketSize - 1, 'a') + "b";
    Search(state, "^(a|a)*$", packet, false);
}
BENCHMARK(BM_NestedAlternativesNoMatch)->Unit(benchmark::kMicrosecond);

void BM_NestedRepetitionsNoMatch(benchmark::State& state)
{
    static const std::string packet = std::string(kPacketSize, 'a');
    Search(state, "(a*)*b", packet, false);
}
BENCHMARK(BM_NestedRepetitionsNoMatch)->Unit(benchmark::kMicrosecond);

std::string Times(const std::string& unit, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += unit;
    return s;
}

void Compile(benchmark::State& state, const std::string& patternText, bool expectValid)
{
    if (patternText.size() > 1000) {
        state.SkipWithError("longer than 1000 characters");
        return;
    }
    TPattern pattern;
    TPatternError error;
    if (TPattern::Compile(patternText, pattern, error) != expectValid) {
        state.SkipWithError(expectValid ? error.Text().c_str() : "accepted");
        return;
    }
    for (auto _ : state) {
        TPattern compiled;
        benchmark::DoNotOptimize(TPattern::Compile(patternText, compiled, error));
        benchmark::DoNotOptimize(compiled);
    }
    state.SetLabel(expectValid ? "accepted" : error.Text());
}

// Repetitions of an empty group, a thousand times each: refused as soon
// as the text is read.
void BM_CompileEmptyGroupsMultiplied(benchmark::State& state)
{
    Compile(state, "()((((){1000}){1000}){1000}){1000}", false);
}
BENCHMARK(BM_CompileEmptyGroupsMultiplied)->Unit(benchmark::kMicrosecond);

// The same, as deep as groups nest: 20 levels of {1000}.
void BM_CompileEmptyGroupsNestedDeepest(benchmark::State& state)
{
    Compile(state, Times("(", 20) + Times("){1000}", 20), false);
}
BENCHMARK(BM_CompileEmptyGroupsNestedDeepest)->Unit(benchmark::kMicrosecond);

// Just under the limit: a program of 5000 steps of empty groups.
void BM_CompileEmptyGroupsAtTheLimit(benchmark::State& state)
{
    Compile(state, "()" + Times("(?:", 2) + "(?:){17}){17}){17}", true);
}
BENCHMARK(BM_CompileEmptyGroupsAtTheLimit)->Unit(benchmark::kMicrosecond);

// Optional passes that can match nothing, nested: the most guarded ways
// from every instruction, the most to work out in advance.
void BM_CompileNestedOptionalPasses(benchmark::State& state)
{
    Compile(state, Times("(", 19) + "(a?)*" + Times(")*", 19) + "(b?){1,400}", true);
}
BENCHMARK(BM_CompileNestedOptionalPasses)->Unit(benchmark::kMicrosecond);

// A thousand optional passes one inside the other's reach: every pass can
// be skipped, so each instruction reaches all those after it without
// consuming (too many ways to work out in advance).
void BM_CompileOptionalRun(benchmark::State& state)
{
    Compile(state, "(a?){1,1000}", false);
}
BENCHMARK(BM_CompileOptionalRun)->Unit(benchmark::kMicrosecond);

void BM_CompileOptionalRunAtTheLimit(benchmark::State& state)
{
    Compile(state, "x(a)(?:b?){0,990}", true);
}
BENCHMARK(BM_CompileOptionalRunAtTheLimit)->Unit(benchmark::kMicrosecond);

// Alternatives of alternatives at the limit of the program.
void BM_CompileAlternativesAtTheLimit(benchmark::State& state)
{
    Compile(state, "(?:" + Times("(?:a|b|c|)", 4) + "){100}", true);
}
BENCHMARK(BM_CompileAlternativesAtTheLimit)->Unit(benchmark::kMicrosecond);

// The costliest of some million patterns of at most 1000 characters,
// generated at random from empty groups, anchors, optional bytes and
// nested repetitions (most ways that consume nothing to work out).
void BM_CompileWorstFound(benchmark::State& state)
{
    Compile(state, "((?:(?:(?:b?)*(?:(?:(?:)){29}(?:)*(?:a){0,10})?(?:){0,6}(?:$){32}(?:$)*){15})*(?:b?)?)?$",
            true);
}
BENCHMARK(BM_CompileWorstFound)->Unit(benchmark::kMicrosecond);

// A long class-heavy pattern of 1000 characters, as a user might paste.
void BM_CompileLongLiteralPattern(benchmark::State& state)
{
    Compile(state, Times("[0-9A-Fa-f]{2}\\.", 55) + Times("x", 1000 - 55 * 17), true);
}
BENCHMARK(BM_CompileLongLiteralPattern)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
