// Time to search a 16 KB packet (16384 bytes, the largest a port's driver
// queue hands over at once is 4096; the detector's buffer holds more) with
// the patterns users write, and with those that make backtracking matchers
// take exponential time. Each figure is one complete search.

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

} // namespace

BENCHMARK_MAIN();
