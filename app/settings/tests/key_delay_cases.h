#pragma once
// Stored key delays and the delay taken: 0 to 1000 milliseconds as stored,
// anything else none. The setting's test runs every case; the main window's
// test runs one, for the wiring.

#include <climits>
#include <cstdint>
#include <vector>

struct TKeyDelayCase {
    int64_t Stored;
    uint32_t Delay;
};

inline const std::vector<TKeyDelayCase>& KeyDelayCases()
{
    static const std::vector<TKeyDelayCase> cases{
        {0, 0},    {1, 1},  {25, 25},       {250, 250},     {1000, 1000},
        {1001, 0}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}, {0xFFFFFFFFll, 0}, // a DWORD of -1
    };
    return cases;
}
