// serwedge_network_bench: the latency from a byte at the device's line to
// its key, SerWedge.exe (the one of the win64 archive) reading a COM port
// against the same program reading a network device, in one run under Wine,
// taking turns. The COM turn reads COM1 (a virtual device); the network turn
// reads the same kind of virtual line served by ser2net over raw TCP
// (run-wine-test.sh --netdev NET1). In each, a 13-digit code with CR LF is
// written at the line, and the time is taken until the receiver's edit holds
// the code and its Enter (WM_GETTEXT, polled every millisecond).
//
//   serwedge_network_bench.exe [turns] [codes per turn]     (4 and 24)
//
// Prints one line per turn and a summary with the ratio network/COM. It
// measures; it does not judge (scripts/bench-network.sh runs it).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bench/bench_support_win.h"
#include "tools/testsupport/host_path.h"

namespace {

struct Link {
    const char* name;
    VirtualSerialDevice* device;
    std::string networkPort; // empty: COM1
    std::vector<double> latencies;
    bool intact = true;
};

bool RunTurn(Link& link, const std::string& program, TestReceiver& receiver, int codes, unsigned& serial)
{
    // The settings of a turn: COM1, or the network device.
    StoreSettings({{"EOP_In", "0D0A"}, {"EOP_Out", "{enter}"}, {"NetworkPort", link.networkPort}});
    TBenchProcess process;
    if (!process.Start(program)) {
        std::printf("cannot start %s\n", program.c_str());
        return false;
    }
    if (!TypeFirstCode(*link.device, receiver, serial)) {
        std::printf("%s: no first code typed\n", link.name);
        return false;
    }
    const std::vector<double> turn =
        MeasureLatencies(link.name, *link.device, receiver, codes, serial, link.intact);
    link.latencies.insert(link.latencies.end(), turn.begin(), turn.end());
    std::printf("%-8s latency median %6.1f ms, p99 %6.1f ms over %zu codes\n", link.name,
                Percentile(turn, 50), Percentile(turn, 99), turn.size());
    std::fflush(stdout);
    process.Stop();
    // A device server lets a closed connection go a moment later; until
    // then the next turn's connection would find it busy.
    if (!link.networkPort.empty()) Sleep(1500);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const int codes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 24;

    VirtualSerialDevice com("COM1");
    VirtualSerialDevice net("NET1");
    if (!com.Available() || !net.Available()) {
        std::printf("no virtual devices: %s %s\n", com.Error().c_str(), net.Error().c_str());
        return 2;
    }
    const int port = VirtualSerialDevice::ServerPort("NET1", false);
    TestReceiver receiver;
    if (!PrepareRun(receiver)) return 2;
    const std::string program = HostPathToWindows(SERWEDGE_EXE);
    Link serial{"COM1", &com, "", {}};
    Link network{"network", &net, "127.0.0.1:" + std::to_string(port), {}};
    unsigned n = 0;
    for (int t = 0; t < turns; ++t) {
        Link& first = t % 2 == 0 ? serial : network;
        Link& second = t % 2 == 0 ? network : serial;
        if (!RunTurn(first, program, receiver, codes, n)) return 1;
        if (!RunTurn(second, program, receiver, codes, n)) return 1;
    }
    std::printf("\n%-8s %8s %8s %8s %s\n", "link", "codes", "median", "p99", "intact");
    for (const Link* l : {&serial, &network})
        std::printf("%-8s %8zu %6.1fms %6.1fms %s\n", l->name, l->latencies.size(),
                    Percentile(l->latencies, 50), Percentile(l->latencies, 99), l->intact ? "yes" : "NO");
    std::printf("latency median network/COM %.2f (target at most 1.10)\n",
                Percentile(network.latencies, 50) / Percentile(serial.latencies, 50));
    ClearSettings();
    return serial.intact && network.intact ? 0 : 1;
}
