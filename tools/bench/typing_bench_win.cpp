// serwedge_typing_bench: SerWedge.exe (the one of the win64 archive) against
// the reference wedge, in one run under Wine, taking turns. Each turn starts one of the two programs on
// COM1 (the virtual device), with the receiver window holding the focus:
//
//  (a) latency: a 13-digit code with CR LF is written to the device, and the
//      time is taken until the receiver's edit holds the code and its Enter
//      (read with WM_GETTEXT, polled every millisecond);
//  (b) rate: 200 codes are written at once, and the characters typed per
//      second are taken from the first write until the last Enter arrived;
//      the text must arrive intact.
//
//   serwedge_typing_bench.exe [turns] [codes per turn]     (5 and 24)
//
// Prints one line per turn and a summary with the ratios to the reference.
// It measures; it does not judge (scripts/bench-typing.sh runs it).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bench/bench_support_win.h"
#include "tools/testsupport/host_path.h"

namespace {

constexpr int kBurstCodes = 200;

struct Contender {
    const char* name;
    std::string program;
    std::vector<double> latencies;
    std::vector<double> rates;
    bool intact = true;
};

bool RunTurn(Contender& who, VirtualSerialDevice& device, TestReceiver& receiver, int codes, unsigned& serial)
{
    TBenchProcess process;
    if (!process.Start(who.program)) {
        std::printf("cannot start %s\n", who.program.c_str());
        return false;
    }
    if (!TypeFirstCode(device, receiver, serial)) {
        std::printf("%s did not type the first code\n", who.name);
        return false;
    }

    const std::vector<double> turn = MeasureLatencies(who.name, device, receiver, codes, serial, who.intact);
    who.latencies.insert(who.latencies.end(), turn.begin(), turn.end());

    receiver.ClearText();
    Sleep(50);
    std::string burst;
    std::wstring expected;
    for (int i = 0; i < kBurstCodes; ++i) {
        const std::string code = Code(serial++);
        burst += code + "\r\n";
        expected += Wide(code) + L"\r\n";
    }
    const double sent = NowMs();
    device.Send(burst);
    const double done = WaitForText(receiver, expected, 120000);
    double rate = 0;
    if (done < 0) {
        who.intact = false;
        std::printf("%s: the burst did not arrive intact (%zu of %zu characters)\n", who.name,
                    receiver.Text().size(), expected.size());
    } else {
        rate = kBurstCodes * 14 / ((done - sent) / 1000.0); // 13 digits and Enter each
        who.rates.push_back(rate);
    }
    std::printf("%-10s latency median %6.1f ms, p99 %6.1f ms over %zu codes; burst %7.0f characters/s\n",
                who.name, Percentile(turn, 50), Percentile(turn, 99), turn.size(), rate);
    std::fflush(stdout);
    process.Stop();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int codes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 24;

    VirtualSerialDevice device("COM1");
    if (!device.Available()) {
        std::printf("no virtual device on COM1: %s\n", device.Error().c_str());
        return 2;
    }
    StoreSettings({{"EOP_In", "0D0A"}, {"EOP_Out", "{enter}"}});
    TestReceiver receiver;
    if (!PrepareRun(receiver)) return 2;
    Contender serwedge{"SerWedge", HostPathToWindows(SERWEDGE_EXE), {}, {}};
    Contender reference{"reference", HostPathToWindows(SERWEDGE_REFERENCE_EXE), {}, {}};
    unsigned serial = 0;
    for (int t = 0; t < turns; ++t) {
        // Taking turns, each going first every other time.
        Contender& first = t % 2 == 0 ? serwedge : reference;
        Contender& second = t % 2 == 0 ? reference : serwedge;
        if (!RunTurn(first, device, receiver, codes, serial)) return 1;
        if (!RunTurn(second, device, receiver, codes, serial)) return 1;
    }

    std::printf("\n%-10s %8s %8s %8s %12s %s\n", "program", "codes", "median", "p99", "chars/s", "intact");
    for (const Contender* c : {&serwedge, &reference})
        std::printf("%-10s %8zu %6.1fms %6.1fms %12.0f %s\n", c->name, c->latencies.size(),
                    Percentile(c->latencies, 50), Percentile(c->latencies, 99), Percentile(c->rates, 50),
                    c->intact ? "yes" : "NO");
    const double latencyRatio = Percentile(serwedge.latencies, 50) / Percentile(reference.latencies, 50);
    const double rateRatio = Percentile(serwedge.rates, 50) / Percentile(reference.rates, 50);
    std::printf("latency median SerWedge/reference %.2f (target at most 1.10)\n", latencyRatio);
    std::printf("typing rate    SerWedge/reference %.2f (target at least 1.00)\n", rateRatio);
    return serwedge.intact && reference.intact ? 0 : 1;
}
