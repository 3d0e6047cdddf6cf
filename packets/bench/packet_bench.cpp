// Throughput of the packet detector set up as the main window sets up
// dpPacket (end marker CR LF plus the timeout definition, Timeout 5000, a
// handler that copies the packet), fed 1 MiB of scanner-like data in 64-byte
// blocks, next to a baseline that only splits the same data at CR LF with
// memchr.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "packets/data_processor.h"
#include "packets/marker_and_timeout.h"

namespace {

constexpr size_t kDataSize = 1 << 20;
constexpr int kBlockSize = 64;

// 13-character codes (EAN-13 like) each followed by CR LF.
const std::string& ScannerData()
{
    static const std::string data = [] {
        std::string s;
        s.reserve(kDataSize + 16);
        uint64_t code = 4006381333931ULL;
        while (s.size() < kDataSize) {
            s += std::to_string(code);
            s += "\r\n";
            code += 7919;
        }
        s.resize(kDataSize);
        return s;
    }();
    return data;
}

void BM_Detector(benchmark::State& state)
{
    const std::string& data = ScannerData();
    TDataProcessor dp;
    ConfigureMarkerAndTimeout(dp, "\r\n");
    std::string last;
    size_t packets = 0;
    dp.OnDataPacket = [&](TObject*, TDataPacket* packet) {
        last = packet->PacketData();
        ++packets;
    };
    dp.ResetPackets(); // what the port's opening does

    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    for (auto _ : state) {
        for (size_t at = 0; at < data.size(); at += kBlockSize) {
            bool handled = false;
            dp.ProcessData(bytes + at, kBlockSize, handled);
        }
        benchmark::DoNotOptimize(last.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    state.counters["packets"] =
        benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Detector)->Unit(benchmark::kMillisecond);

// The same data cut at CR LF with memchr, block by block, carrying an
// unfinished packet over to the next block, and each packet copied out.
void BM_MemchrBaseline(benchmark::State& state)
{
    const std::string& data = ScannerData();
    std::string pending;
    std::string last;
    size_t packets = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < data.size(); at += kBlockSize) {
            const char* p = data.data() + at;
            const char* end = p + kBlockSize;
            while (p < end) {
                const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
                if (!lf) {
                    pending.append(p, end);
                    break;
                }
                pending.append(p, lf + 1);
                if (pending.size() >= 2 && pending[pending.size() - 2] == '\r') {
                    last = pending;
                    ++packets;
                    pending.clear();
                }
                p = lf + 1;
            }
        }
        benchmark::DoNotOptimize(last.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    state.counters["packets"] =
        benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MemchrBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
