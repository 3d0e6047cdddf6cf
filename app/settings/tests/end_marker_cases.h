#pragma once
// Stored end-of-packet markers and what they mean: the hexadecimal text as
// the user writes it (and the registry holds it), the decimal list it goes
// through, and the marker bytes. The conversion tests run every case; the
// main window's test runs one, for the wiring.

#include <string>
#include <vector>

struct TMarkerCase {
    std::string Hex;
    std::string DecList;
    std::string Bytes;
};

inline const std::vector<TMarkerCase>& MarkerCases()
{
    static const std::vector<TMarkerCase> cases{
        {"0D0A", "13,10", "\r\n"},
        {"D", "13", "\r"},
        {"0D0", "0,208", std::string("\0\xD0", 2)}, // an odd count: "0" in front
        {"", "", ""},
        {"0d", "13", "\r"},
        {"23", "35", "#"},
        {"FF00", "255,0", std::string("\xFF\0", 2)},
    };
    return cases;
}
