#pragma once
// What the benchmarks that run SerWedge.exe against the receiver window
// share: the clock, the codes a virtual device sends, the program's stored
// settings, starting and ending a program, and the latency loop (a 13-digit
// code with CR LF written at the device, the time taken until the
// receiver's edit holds the code and its Enter).

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/virtual_device.h"

// Starts the receiver (without its key log: a log line per key message
// would be what is measured) and checks that SERWEDGE_EXE is the program of
// the win64 archive; false, with the problem printed, when either fails.
bool PrepareRun(TestReceiver& receiver);

// Milliseconds on the performance counter.
double NowMs();

// A code of 13 digits that differs from turn to turn and code to code.
std::string Code(unsigned n);
std::wstring Wide(const std::string& s);

// Stores these settings of SerWedge (name, text) in place of all it had.
void StoreSettings(const std::vector<std::pair<const char*, std::string>>& values);
// Removes SerWedge's settings.
void ClearSettings();

// A program started for a turn; ended when this goes.
class TBenchProcess {
public:
    bool Start(const std::string& program);
    // SerWedge ends on the close command of its hidden window; a program
    // with no window is ended.
    void Stop();
    ~TBenchProcess() { Stop(); }

private:
    PROCESS_INFORMATION pi_{};
};

// Waits until the receiver's text is the expected one; the time it was
// seen, or a negative number after the time-out (or when the text is off).
double WaitForText(TestReceiver& receiver, const std::wstring& expected, double timeoutMs);

double Percentile(std::vector<double> values, double p);

// The program just started is ready once a first code comes through (20
// tries of a second each).
bool TypeFirstCode(VirtualSerialDevice& device, TestReceiver& receiver, unsigned& serial);

// codes codes, one at a time: the latency of each that arrived intact.
// intact turns false (and a line is printed) for one that did not.
std::vector<double> MeasureLatencies(const char* name, VirtualSerialDevice& device, TestReceiver& receiver,
                                     int codes, unsigned& serial, bool& intact);
