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

constexpr int kBurstCodes = 200;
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

// A code of 13 digits that differs from turn to turn and code to code.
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

void StoreSerWedgeSettings()
{
    HKEY key = nullptr;
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, "EOP_In", 0, REG_SZ, reinterpret_cast<const BYTE*>("0D0A"), 5);
    RegSetValueExA(key, "EOP_Out", 0, REG_SZ, reinterpret_cast<const BYTE*>("{enter}"), 8);
    RegCloseKey(key);
}

struct Contender {
    const char* name;
    std::string program;
    std::vector<double> latencies;
    std::vector<double> rates;
    bool intact = true;
};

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
    // SerWedge ends on the close command of its hidden window; the
    // reference has no window and is ended.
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

// Waits until the receiver's text is the expected one; the time it was
// seen, or a negative number after the time-out.
double WaitForText(TestReceiver& receiver, const std::wstring& expected, double timeoutMs)
{
    const double start = NowMs();
    for (;;) {
        // The length first: copying the whole text at every poll would
        // slow the receiver down during a burst.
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

bool RunTurn(Contender& who, VirtualSerialDevice& device, TestReceiver& receiver, int codes, unsigned& serial)
{
    Process process;
    if (!process.Start(who.program)) {
        std::printf("cannot start %s\n", who.program.c_str());
        return false;
    }
    // The program is ready once a first code comes through.
    receiver.ClearText();
    bool ready = false;
    for (int attempt = 0; attempt < 20 && !ready; ++attempt) {
        receiver.ClearText();
        const std::string code = Code(serial++);
        device.Send(code + "\r\n");
        ready = WaitForText(receiver, Wide(code) + L"\r\n", 1000) >= 0;
    }
    if (!ready) {
        std::printf("%s did not type the first code\n", who.name);
        return false;
    }

    std::vector<double> turn;
    for (int i = 0; i < codes; ++i) {
        receiver.ClearText();
        const std::string code = Code(serial++);
        Sleep(20); // the program has gone back to waiting
        const double sent = NowMs();
        device.Send(code + "\r\n");
        const double seen = WaitForText(receiver, Wide(code) + L"\r\n", 10000);
        if (seen < 0) {
            who.intact = false;
            std::printf("%s: code %d did not arrive intact\n", who.name, i);
            continue;
        }
        turn.push_back(seen - sent);
    }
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
    StoreSerWedgeSettings();
    TestReceiver receiver;
    receiver.KeepKeyLog(false); // a log line per key message would be what is measured
    if (!receiver.Start() || !receiver.WaitForFocus()) {
        std::printf("receiver: %s\n", receiver.Error().c_str());
        return 2;
    }

    const std::string notShipped = CheckShippedProgram(SERWEDGE_EXE, SERWEDGE_SUMS);
    if (!notShipped.empty()) {
        std::printf("%s\n", notShipped.c_str());
        return 2;
    }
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
