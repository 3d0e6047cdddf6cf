/*
 * Turns the text of a network address into a kind, host and port, and back. ParseNetAddress trims
 * the text, takes off the scheme, sends a bracketed host to IsIpv6 and a bare one to IsHostName,
 * then reads the port in a part that both paths share. The checkers explain a refusal in why,
 * which Fail wraps into a result, and the first fault found ends the parse. Nothing is looked up
 * here: an accepted host is well formed, not known to exist.
 */
#include "components/net/net_address.h"

#include <cctype>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text)
{
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    // The same holds for the tests below.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// A host name: labels of letters, digits, '-' and '_' (some site names
// use it) separated by single dots, no label starting or ending with '-'.
// A dotted quad of numbers is an IPv4 address and must be one.
bool IsHostName(const std::string& host, std::string& why)
{
    if (host.size() > 253) {
        why = "the host name is longer than 253 characters";
        return false;
    }
    bool allDigitsAndDots = true;
    size_t labelStart = 0;
    // Runs one step past the last character, so that the end of the text closes the last label
    // just as a dot does.
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            const size_t length = i - labelStart;
            // One dot at the very end names the root: "scale-1.lab." is allowed.
            if (length == 0 && !(i == host.size() && i > 0)) {
                why = "the host name \"" + host + "\" has an empty part";
                return false;
            }
            // A length above 0 also guarantees that host[i - 1] belongs to this label.
            if (length > 0 && (host[labelStart] == '-' || host[i - 1] == '-')) {
                why = "a part of the host name \"" + host + "\" starts or ends with '-'";
                return false;
            }
            if (length > 63) {
                why = "a part of the host name is longer than 63 characters";
                return false;
            }
            labelStart = i + 1;
            continue;
        }
        const char c = host[i];
        if (!IsAlnum(c) && c != '-' && c != '_') {
            why = std::string("the host name \"") + host + "\" holds '" + c + "'";
            return false;
        }
        if (!IsDigit(c)) allDigitsAndDots = false;
    }
    if (allDigitsAndDots) {
        // Numbers only: an IPv4 address, four numbers of 0 to 255.
        int parts = 0;
        size_t start = 0;
        for (size_t i = 0; i <= host.size(); ++i) {
            if (i < host.size() && host[i] != '.') continue;
            const std::string part = host.substr(start, i - start);
            ++parts;
            int value = 0;
            for (char c : part) value = value * 10 + (c - '0');
            // 100 marks a bad part: the count only grows from there, so it can't come back to 4.
            // An empty part, as after the last dot of "1.2.3.4.", is bad too, although a name may
            // end in a dot.
            if (part.empty() || part.size() > 3 || value > 255) parts = 100;
            start = i + 1;
        }
        if (parts != 4) {
            why = "\"" + host + "\" is not an IPv4 address (four numbers of 0 to 255)";
            return false;
        }
    }
    return true;
}

// An IPv6 address as written between the brackets: groups of up to four
// hex digits, at most one "::", an IPv4 tail allowed, a zone ("%3",
// "%eth0") allowed.
bool IsIpv6(const std::string& text, std::string& why)
{
    // Set in advance so that each early return below already carries its message; cleared only on
    // success.
    why = "\"" + text + "\" is not an IPv6 address";
    std::string address = text;
    const size_t zone = text.find('%');
    if (zone != std::string::npos) {
        const std::string name = text.substr(zone + 1);
        if (name.empty()) return false;
        for (char c : name)
            if (!IsAlnum(c) && c != '-' && c != '_' && c != '.') return false;
        address = text.substr(0, zone);
    }
    if (address.empty()) return false;
    int groups = 0;
    bool compressed = false;
    size_t i = 0;
    // A leading "::" is taken here because the loop expects a group at i. "::" alone skips the
    // loop and passes with 0 groups.
    if (address.compare(0, 2, "::") == 0) {
        compressed = true;
        i = 2;
    } else if (address[0] == ':') {
        return false;
    }
    while (i < address.size()) {
        size_t end = i;
        while (end < address.size() && address[end] != ':') ++end;
        const std::string group = address.substr(i, end - i);
        // Reached when a third ':' follows a "::", as in "1:::2".
        if (group.empty()) return false;
        if (group.find('.') != std::string::npos) {
            // The IPv4 tail ends the address and counts as two groups.
            std::string ignored;
            // IsHostName checks the range and count of the four numbers, but would also take a
            // name such as "a.b", hence the digit test after it.
            if (end != address.size() || !IsHostName(group, ignored)) return false;
            for (char c : group)
                if (!IsDigit(c) && c != '.') return false;
            groups += 2;
            i = end;
            break;
        }
        if (group.size() > 4) return false;
        for (char c : group)
            if (!IsHexDigit(c)) return false;
        ++groups;
        if (end == address.size()) {
            i = end;
            break;
        }
        // A ':' follows: "::" compresses, a single ':' separates.
        if (end + 1 < address.size() && address[end + 1] == ':') {
            // With a second "::" it would be unclear how many zero groups each one stands for.
            if (compressed) return false;
            compressed = true;
            i = end + 2;
        } else {
            if (end + 1 == address.size()) return false; // a trailing single ':'
            i = end + 1;
        }
    }
    if (groups > 8 || (!compressed && groups != 8) || (compressed && groups > 7)) return false;
    why.clear();
    return true;
}

TNetAddressResult Fail(std::string why)
{
    // Ok stays false and Address keeps its defaults, so a half-read address never reaches the
    // caller.
    TNetAddressResult result;
    result.Error = std::move(why);
    return result;
}

} // namespace

std::string TNetAddress::Display() const
{
    // A colon is enough to tell: the parser lets one into Host only from between brackets.
    const bool v6 = Host.find(':') != std::string::npos;
    return (v6 ? "[" + Host + "]" : Host) + ":" + std::to_string(Port);
}

std::string TNetAddress::Text() const
{
    return (Kind == TNetLinkKind::Rfc2217 ? "rfc2217://" : "") + Display();
}

TNetAddressResult ParseNetAddress(const std::string& text)
{
    std::string rest = Trimmed(text);
    if (rest.empty()) return Fail("no address: write host:port, for example scale-1:4001");

    TNetAddress address;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        const std::string kind = Lower(rest.substr(0, scheme));
        if (kind == "tcp")
            address.Kind = TNetLinkKind::Raw;
        else if (kind == "rfc2217")
            address.Kind = TNetLinkKind::Rfc2217;
        else
            return Fail("unknown kind \"" + rest.substr(0, scheme) + "://\": use tcp:// or rfc2217://");
        rest = rest.substr(scheme + 3);
        // "rfc2217://scale-1:4001/" as some device servers' pages show it.
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
    }
    if (rest.empty()) return Fail("no host: write host:port, for example scale-1:4001");

    std::string portText;
    if (rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) return Fail("the IPv6 address has no closing ']'");
        // The brackets are left out: in "[fe80::1]:4001" close is 8, so 7 characters from index 1
        // make the host, and the port starts at index 10.
        address.Host = rest.substr(1, close - 1);
        std::string why;
        if (!IsIpv6(address.Host, why)) return Fail(why);
        if (close + 1 >= rest.size() || rest[close + 1] != ':')
            return Fail("no port after the address: write [" + address.Host + "]:port");
        // For "[::1]:" this starts exactly at the end of the text, which substr allows; the empty
        // port is reported below.
        portText = rest.substr(close + 2);
    } else {
        const size_t colon = rest.find(':');
        if (colon == std::string::npos)
            return Fail("no port: write " + rest + ":port, for example " + rest + ":4001");
        // A bare host can't hold a colon, so a second one is an error either way; IsIpv6 only
        // picks the more helpful message.
        if (rest.find(':', colon + 1) != std::string::npos) {
            std::string why;
            if (IsIpv6(rest, why)) return Fail("an IPv6 address goes in brackets: [" + rest + "]:port");
            return Fail("more than one ':' in \"" + rest + "\"");
        }
        address.Host = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
        if (address.Host.empty()) return Fail("no host before the ':'");
        std::string why;
        if (!IsHostName(address.Host, why)) return Fail(why);
    }

    if (portText.empty()) return Fail("no port after the ':'");
    unsigned long port = 0;
    for (char c : portText) {
        if (!IsDigit(c)) return Fail("the port \"" + portText + "\" is not a number from 1 to 65535");
        port = port * 10 + static_cast<unsigned long>(c - '0');
        // Stops before a long run of digits can overflow: "99999999" ends at 99999, and the range
        // check below refuses it.
        if (port > 65535) break;
    }
    if (port < 1 || port > 65535)
        return Fail("the port \"" + portText + "\" is not a number from 1 to 65535");
    // The range check above makes this narrowing lossless.
    address.Port = static_cast<uint16_t>(port);

    TNetAddressResult result;
    result.Ok = true;
    result.Address = address;
    return result;
}
