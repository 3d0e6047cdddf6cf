/*
 * Builds and parses "COMn" names, and sorts lists of them by their numbers.
 */
#include "components/serial/serial_port_names.h"

#include <algorithm>
#include <climits>

std::string ComPortName(int portNumber)
{
    return "COM" + std::to_string(portNumber);
}

int ComPortNumber(const std::string& name)
{
    // COM1 is the shortest name with 4 characters; 13 leaves room for the ten digits of INT_MAX.
    if (name.size() < 4 || name.size() > 13) return -1;
    for (int i = 0; i < 3; ++i) {
        const char c = static_cast<char>(name[i] & ~0x20); // upper case for letters
        if (c != "COM"[i]) return -1;
    }
    if (name[3] == '0') return -1;
    long long value = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        // Ten digits can still exceed INT_MAX, so the sum is a long long and checked at each
        // digit: COM9999999999 gives -1.
        if (value > INT_MAX) return -1;
    }
    return static_cast<int>(value);
}

std::vector<std::string> SortComPortNames(const std::vector<std::string>& names)
{
    std::vector<int> numbers;
    for (const std::string& name : names) {
        const int n = ComPortNumber(name);
        if (n > 0) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    // unique drops only neighbouring repeats, so the sort must come first: com10, COM3, COM10
    // become COM3, COM10.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> sorted;
    sorted.reserve(numbers.size());
    for (int n : numbers) sorted.push_back(ComPortName(n));
    return sorted;
}
