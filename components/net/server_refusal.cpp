#include "components/net/server_refusal.h"

#include <cstdint>

#include "components/net/telnet_codec.h"

namespace {

constexpr char kRefusalStart[] = "Port";

bool Printable(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

// The index after the Telnet command that starts at i (an RFC 2217 port
// may negotiate before it refuses): IAC and its verb, an option byte after
// WILL, WONT, DO or DONT, a subnegotiation up to its IAC SE.
size_t SkipCommand(const std::string& held, size_t i)
{
    if (i + 1 >= held.size()) return held.size();
    const auto verb = static_cast<uint8_t>(held[i + 1]);
    if (verb >= telnet::kWill && verb <= telnet::kDont) return i + 3 < held.size() ? i + 3 : held.size();
    if (verb != telnet::kSb) return i + 2;
    for (size_t j = i + 2; j + 1 < held.size(); ++j)
        if (static_cast<uint8_t>(held[j]) == telnet::kIac && static_cast<uint8_t>(held[j + 1]) == telnet::kSe)
            return j + 2;
    return held.size();
}

} // namespace

bool MayBeRefusalWords(const std::string& held)
{
    const std::string words = RefusalWords(held);
    if (words.empty()) return false;
    const std::string start = kRefusalStart;
    const size_t n = words.size() < start.size() ? words.size() : start.size();
    return words.compare(0, n, start, 0, n) == 0;
}

std::string RefusalWords(const std::string& held)
{
    std::string words;
    size_t i = 0;
    while (i < held.size()) {
        const char c = held[i];
        if (static_cast<uint8_t>(c) == telnet::kIac) {
            i = SkipCommand(held, i);
            continue;
        }
        ++i;
        if (c == '\r' || c == '\n') {
            if (!words.empty()) break;
            continue;
        }
        if (!Printable(c) || (c == ' ' && words.empty())) continue;
        if (words.size() == kMaxRefusalWords) break;
        words += c;
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}
