/*
 * Drives one benchmark turn against a real program: it puts settings in the registry, starts the
 * process, sends numbered codes through a virtual serial device and polls the receiver's edit
 * until they show up. The settings have to be stored before the process starts, and a first code
 * has to come through before latencies are measured. A serial counter owned by the caller runs
 * through all these steps, so each code sent differs from the one before. Send and arrival times
 * come from the same performance counter and can be subtracted directly.
 */
#include "tools/bench/bench_support_win.h"

#include <algorithm>
#include <cstdio>

#include "tools/testsupport/shipped_program_win.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Tevrin\\SerWedge";

BOOL CALLBACK CloseWindowsOf(HWND w, LPARAM pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == static_cast<DWORD>(pid)) PostMessageA(w, WM_CLOSE, 0, 0);
    // TRUE keeps the enumeration going, so every top-level window of the process gets the close
    // message.
    return TRUE;
}

} // namespace

bool PrepareRun(TestReceiver& receiver)
{
    receiver.KeepKeyLog(false);
    if (!receiver.Start() || !receiver.WaitForFocus()) {
        std::printf("receiver: %s\n", receiver.Error().c_str());
        return false;
    }
    const std::string notShipped = CheckShippedProgram(SERWEDGE_EXE, SERWEDGE_SUMS);
    if (!notShipped.empty()) {
        std::printf("%s\n", notShipped.c_str());
        return false;
    }
    return true;
}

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
    // Zero-padded to 13 digits: n = 0 gives 0004006381333, n = 1 gives 0004006389252. The sum is
    // unsigned and wraps from n = 36443 on, still giving 13 digits.
    std::snprintf(text, sizeof text, "%013u", 4006381333u + n * 7919u);
    return std::string(text).substr(0, 13);
}

std::wstring Wide(const std::string& s)
{
    // Widens byte by byte with no code page, which is enough for digits.
    return std::wstring(s.begin(), s.end());
}

void StoreSettings(const std::vector<std::pair<const char*, std::string>>& values)
{
    HKEY key = nullptr;
    // Cleared first, so that a value missing from the new list does not survive from an earlier
    // turn.
    ClearSettings();
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    for (const auto& [name, value] : values)
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

void ClearSettings()
{
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
}

bool TBenchProcess::Start(const std::string& program)
{
    std::string cmd = "\"" + program + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
        return false;
    CloseHandle(pi_.hThread);
    return true;
}

void TBenchProcess::Stop()
{
    // The destructor calls this again after an explicit Stop; the cleared pi_ makes that second
    // call do nothing.
    if (!pi_.hProcess) return;
    EnumWindows(CloseWindowsOf, static_cast<LPARAM>(pi_.dwProcessId));
    // A program without a window receives no message, so it uses up these five seconds before it
    // is terminated.
    if (WaitForSingleObject(pi_.hProcess, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(pi_.hProcess, 1);
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hProcess);
    pi_ = {};
}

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
        // A text that is long enough but different ends the wait at once. The time returned was
        // taken before the text was copied.
        if (length >= expected.size()) return receiver.Text() == expected ? now : -1;
        if (now - start > timeoutMs) return -1;
        Sleep(1);
    }
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: with 24 values, p = 50 gives index 12 and p = 99 gives index 23, the largest.
    const size_t rank = static_cast<size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

bool TypeFirstCode(VirtualSerialDevice& device, TestReceiver& receiver, unsigned& serial)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        receiver.ClearText();
        // A fresh code per attempt, so a late arrival from an earlier try cannot pass for this
        // one.
        const std::string code = Code(serial++);
        device.Send(code + "\r\n");
        if (WaitForText(receiver, Wide(code) + L"\r\n", 1000) >= 0) return true;
    }
    return false;
}

std::vector<double> MeasureLatencies(const char* name, VirtualSerialDevice& device, TestReceiver& receiver,
                                     int codes, unsigned& serial, bool& intact)
{
    std::vector<double> latencies;
    for (int i = 0; i < codes; ++i) {
        receiver.ClearText();
        const std::string code = Code(serial++);
        Sleep(20); // the program has gone back to waiting
        const double sent = NowMs();
        device.Send(code + "\r\n");
        const double seen = WaitForText(receiver, Wide(code) + L"\r\n", 10000);
        if (seen < 0) {
            // Only ever set to false here, so one flag can cover several turns; the lost code adds
            // no latency and the result is shorter than codes.
            intact = false;
            std::printf("%s: code %d did not arrive intact\n", name, i);
            continue;
        }
        latencies.push_back(seen - sent);
    }
    return latencies;
}
