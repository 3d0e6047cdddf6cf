#pragma once
// Stored "Encoding" values, the code page read and the report of a value
// that cannot be used. The setting's test runs every case against the fake
// code pages; the main window's test runs a few against the system, for the
// wiring.

#include <cstdint>
#include <string>
#include <vector>

// The system's ANSI and OEM code pages, whatever their numbers.
inline constexpr uint32_t kAnsiCodePage = 0;
inline constexpr uint32_t kOemCodePage = 1;

struct TEncodingValueCase {
    std::string Stored;
    uint32_t CodePage; // a number, kAnsiCodePage or kOemCodePage
    std::string Report;
};

inline std::string NotKnownReport(const std::string& stored)
{
    return "Encoding \"" + stored + "\" is not known (ANSI, UTF-8, OEM or a code page number); ANSI is used";
}

inline std::string NotReadableReport(const std::string& stored)
{
    return "Encoding \"" + stored +
           "\" is not a code page of this system that SerWedge can read; ANSI is used";
}

inline const std::vector<TEncodingValueCase>& EncodingValueCases()
{
    static const std::vector<TEncodingValueCase> cases{
        {"", kAnsiCodePage, ""},
        {"ANSI", kAnsiCodePage, ""},
        {"UTF-8", 65001, ""},
        {"utf8", 65001, ""},
        {"OEM", kOemCodePage, ""},
        {"oem", kOemCodePage, ""},
        {"850", 850, ""},
        {"932", 932, ""},
        {"65001", 65001, ""},
        {"UTF-16", kAnsiCodePage, NotKnownReport("UTF-16")},
        {"cp 850", kAnsiCodePage, NotKnownReport("cp 850")},
        {"1200", kAnsiCodePage, NotReadableReport("1200")},
        {"50220", kAnsiCodePage, NotReadableReport("50220")},
        {"65000", kAnsiCodePage, NotReadableReport("65000")},
        {"12345", kAnsiCodePage, NotReadableReport("12345")},
    };
    return cases;
}
