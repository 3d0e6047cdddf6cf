/*
 * Lets a test steer what the log sees of the system and look afterwards at what it did, through a
 * State that the test owns.
 */
#pragma once
// A log platform with a fixed clock and a recorded debugger output.

#include <string>
#include <vector>

#include "components/log/log_file.h"

class RecordingLogPlatform final : public ILogPlatform {
public:
    struct State {
        std::string date = "01/02/2026";
        std::string time = "13:14:15";
        std::string version = "Windows 10.0 build 19045";
        std::vector<std::string> debug;
        int nowCalls = 0;
    };
    explicit RecordingLogPlatform(State& state) : state_(state) {}
    void Now(std::string& date, std::string& time) override
    {
        ++state_.nowCalls;
        date = state_.date;
        time = state_.time;
    }
    void DebugOutput(const std::string& text) override { state_.debug.push_back(text); }
    std::string SystemVersion() override { return state_.version; }

private:
    // A reference, so the State must outlive this object; changes made to it later show in the
    // next call.
    State& state_;
};
