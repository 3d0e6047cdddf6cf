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

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/host_path.h"
#include "tools/testsupport/shipped_program_win.h"
#include "tools/testsupport/virtual_device.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Tevrin\\SerWedge";

double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string Code(unsigned n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%013u", 4006381333u + n * 7919u);
    return std::string(text).substr(0, 13);
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// The settings of a turn: COM1, or the network device at networkPort.
void StoreSettings(const std::string& networkPort)
{
    HKEY key = nullptr;
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    const auto text = [key](const char* name, const std::string& value) {
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    };
    text("EOP_In", "0D0A");
    text("EOP_Out", "{enter}");
    text("NetworkPort", networkPort);
    RegCloseKey(key);
}

BOOL CALLBACK CloseWindowsOf(HWND w, LPARAM pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == static_cast<DWORD>(pid)) PostMessageA(w, WM_CLOSE, 0, 0);
    return TRUE;
}

class Process {
public:
    bool Start(const std::string& program)
    {
        std::string cmd = "\"" + program + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
            return false;
        CloseHandle(pi_.hThread);
        return true;
    }
    // Hidden, SerWedge ends on the close command of its window.
    void Stop()
    {
        if (!pi_.hProcess) return;
        EnumWindows(CloseWindowsOf, static_cast<LPARAM>(pi_.dwProcessId));
        if (WaitForSingleObject(pi_.hProcess, 5000) != WAIT_OBJECT_0) {
            TerminateProcess(pi_.hProcess, 1);
            WaitForSingleObject(pi_.hProcess, 5000);
        }
        CloseHandle(pi_.hProcess);
        pi_ = {};
    }
    ~Process() { Stop(); }

private:
    PROCESS_INFORMATION pi_{};
};

double WaitForText(TestReceiver& receiver, const std::wstring& expected, double timeoutMs)
{
    const double start = NowMs();
    for (;;) {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(static_cast<HWND>(receiver.Edit()), WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG,
                            5000, &length);
        const double now = NowMs();
        if (length >= expected.size()) return receiver.Text() == expected ? now : -1;
        if (now - start > timeoutMs) return -1;
        Sleep(1);
    }
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

struct Link {
    const char* name;
    VirtualSerialDevice* device;
    std::string networkPort; // empty: COM1
    std::vector<double> latencies;
    bool intact = true;
};

bool RunTurn(Link& link, const std::string& program, TestReceiver& receiver, int codes, unsigned& serial)
{
    StoreSettings(link.networkPort);
    Process process;
    if (!process.Start(program)) {
        std::printf("cannot start %s\n", program.c_str());
        return false;
    }
    bool ready = false;
    for (int attempt = 0; attempt < 20 && !ready; ++attempt) {
        receiver.ClearText();
        const std::string code = Code(serial++);
        link.device->Send(code + "\r\n");
        ready = WaitForText(receiver, Wide(code) + L"\r\n", 1000) >= 0;
    }
    if (!ready) {
        std::printf("%s: no first code typed\n", link.name);
        return false;
    }
    std::vector<double> turn;
    for (int i = 0; i < codes; ++i) {
        receiver.ClearText();
        const std::string code = Code(serial++);
        Sleep(20); // the program has gone back to waiting
        const double sent = NowMs();
        link.device->Send(code + "\r\n");
        const double seen = WaitForText(receiver, Wide(code) + L"\r\n", 10000);
        if (seen < 0) {
            link.intact = false;
            std::printf("%s: code %d did not arrive intact\n", link.name, i);
            continue;
        }
        turn.push_back(seen - sent);
    }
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
    receiver.KeepKeyLog(false);
    if (!receiver.Start() || !receiver.WaitForFocus()) {
        std::printf("receiver: %s\n", receiver.Error().c_str());
        return 2;
    }
    const std::string notShipped = CheckShippedProgram(SERWEDGE_EXE, SERWEDGE_SUMS);
    if (!notShipped.empty()) {
        std::printf("%s\n", notShipped.c_str());
        return 2;
    }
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
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    return serial.intact && network.intact ? 0 : 1;
}
