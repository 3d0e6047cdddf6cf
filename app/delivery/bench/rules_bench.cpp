// The shaping of a thousand balance lines (MT-SICS, "S S     0.125 g"):
// through one Extract pattern, as a user shapes them without rules, and
// through twenty rules of which only the last matches, so that every
// packet is searched by all twenty. The figure to compare is a rule's
// share ("per_rule", the time of the twenty divided by 20) with the time of
// the Extract pattern alone; each figure is the whole thousand packets.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/delivery/packet_shaping.h"
#include "app/settings/settings.h"

namespace {

constexpr int kPackets = 1000;
constexpr int kRules = 20;

const std::vector<std::string>& Packets()
{
    static const std::vector<std::string> packets = [] {
        std::vector<std::string> lines;
        for (int i = 0; i < kPackets; ++i)
            lines.push_back("S S     " + std::to_string(i / 100) + "." +
                            std::to_string(100 + i % 100).substr(1) + "5 g\r\n");
        return lines;
    }();
    return packets;
}

void ShapeAll(benchmark::State& state, const TSettings& settings, const std::string& expectFirst)
{
    const TPacketShaping shaping(settings);
    if (!shaping.Problems().empty()) {
        state.SkipWithError(shaping.Problems()[0].Message.c_str());
        return;
    }
    const TShapedPacket first = shaping.Shape(Packets()[0], "{ENTER}");
    if (first.SentText() != expectFirst) {
        state.SkipWithError(("unexpected " + first.SentText()).c_str());
        return;
    }
    for (auto _ : state) {
        for (const std::string& packet : Packets())
            benchmark::DoNotOptimize(shaping.Shape(packet, "{ENTER}"));
    }
}

// The number and the unit, as far as one pattern can take them: the
// number only.
void BM_ThousandPacketsOneExtract(benchmark::State& state)
{
    TSettings settings;
    settings.Extract = "^S S\\s+(-?[\\d.]+)\\s+(\\S+)$";
    ShapeAll(state, settings, "0.005{ENTER}");
}
BENCHMARK(BM_ThousandPacketsOneExtract)->Unit(benchmark::kMicrosecond);

// Nineteen rules that look like the line but fail at its end, then the
// one that matches.
void BM_ThousandPacketsTwentyRules(benchmark::State& state)
{
    TSettings settings;
    for (int i = 1; i < kRules; ++i)
        settings.Rules.push_back("^S S\\s+(-?[\\d.]+)\\s+(\\S+)" + std::to_string(i % 10) + "$ => $1");
    settings.Rules.push_back("^S S\\s+(-?[\\d.]+)\\s+(\\S+)$ => ${1:number 0.000}{TAB}$2");
    settings.NoRuleMatch = "Ignore";
    ShapeAll(state, settings, "0.005{TAB}g{ENTER}");
    state.counters["per_rule"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRules,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThousandPacketsTwentyRules)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
