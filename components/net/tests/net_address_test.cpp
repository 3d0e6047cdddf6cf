// The address of a network device: the forms a user writes, and the reason
// shown beside the field for those that are not addresses.

#include <gtest/gtest.h>

#include <string>

#include "components/net/net_address.h"

namespace {

// Each row is parsed, compared field by field, then written out and parsed again. The rows fix
// that the kind is read in either case while the host keeps its own, that no prefix means raw TCP,
// and that outer blanks and a closing slash are dropped.
TEST(NetAddress, ReadsTheFormsOfAnAddress)
{
    const struct {
        const char* text;
        TNetLinkKind kind;
        // An IPv6 host is stored without its brackets; Display() and Text() have to put them back,
        // or the port could not be told from the last group.
        const char* host;
        uint16_t port;
        // The display form leaves the kind out: an RFC 2217 address and a raw one with the same
        // host and port look alike here.
        const char* display;
        const char* canonical;
    } cases[] = {
        {"scale-1:4001", TNetLinkKind::Raw, "scale-1", 4001, "scale-1:4001", "scale-1:4001"},
        {"tcp://scale-1:4001", TNetLinkKind::Raw, "scale-1", 4001, "scale-1:4001", "scale-1:4001"},
        {"TCP://Scale-1:4001", TNetLinkKind::Raw, "Scale-1", 4001, "Scale-1:4001", "Scale-1:4001"},
        {"rfc2217://scale-1:4001", TNetLinkKind::Rfc2217, "scale-1", 4001, "scale-1:4001",
         "rfc2217://scale-1:4001"},
        {"RFC2217://lab.example.com:2001/", TNetLinkKind::Rfc2217, "lab.example.com", 2001,
         "lab.example.com:2001", "rfc2217://lab.example.com:2001"},
        {"  192.168.1.20:950  ", TNetLinkKind::Raw, "192.168.1.20", 950, "192.168.1.20:950",
         "192.168.1.20:950"},
        {"[fe80::1]:4001", TNetLinkKind::Raw, "fe80::1", 4001, "[fe80::1]:4001", "[fe80::1]:4001"},
        {"rfc2217://[::1]:7", TNetLinkKind::Rfc2217, "::1", 7, "[::1]:7", "rfc2217://[::1]:7"},
        {"[fe80::1%3]:1", TNetLinkKind::Raw, "fe80::1%3", 1, "[fe80::1%3]:1", "[fe80::1%3]:1"},
        {"[2001:db8:0:0:0:0:2:1]:65535", TNetLinkKind::Raw, "2001:db8:0:0:0:0:2:1", 65535,
         "[2001:db8:0:0:0:0:2:1]:65535", "[2001:db8:0:0:0:0:2:1]:65535"},
        {"[::ffff:192.0.2.1]:23", TNetLinkKind::Raw, "::ffff:192.0.2.1", 23, "[::ffff:192.0.2.1]:23",
         "[::ffff:192.0.2.1]:23"},
        {"localhost:23", TNetLinkKind::Raw, "localhost", 23, "localhost:23", "localhost:23"},
        {"moxa_lab.local.:4002", TNetLinkKind::Raw, "moxa_lab.local.", 4002, "moxa_lab.local.:4002",
         "moxa_lab.local.:4002"},
    };
    for (const auto& c : cases) {
        // All rows share the same checks, so the trace is what names the failing row.
        SCOPED_TRACE(c.text);
        const TNetAddressResult r = ParseNetAddress(c.text);
        // ASSERT ends the whole test at the first row that does not parse, and prints the parser's
        // reason; the fields below mean nothing without a parsed address.
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_TRUE(r.Error.empty());
        EXPECT_EQ(r.Address.Kind, c.kind);
        EXPECT_EQ(r.Address.Host, c.host);
        EXPECT_EQ(r.Address.Port, c.port);
        EXPECT_EQ(r.Address.Display(), c.display);
        EXPECT_EQ(r.Address.Text(), c.canonical);
        // What is written back reads as the same address.
        const TNetAddressResult again = ParseNetAddress(r.Address.Text());
        ASSERT_TRUE(again.Ok) << again.Error;
        // Compares whole addresses, so a kind or a pair of brackets lost in Text() shows up even
        // where the single fields above were right.
        EXPECT_EQ(again.Address, r.Address);
    }
}

// Checks that bad input is turned down and that the message fits the first thing wrong with it. A
// host of digits and dots alone is held to the IPv4 rules: 192.168.1 gets the IPv4 message and is
// not taken as a name.
TEST(NetAddress, RefusesWhatIsNotAnAddressWithTheReason)
{
    // The port rows sit just outside the range, at 0 and 65536, and one has twenty digits, too
    // many for 64 bits, so a number that wrapped round could not pass. The IPv6 rows have seven
    // and nine groups around the eight allowed, and a second "::".
    const struct {
        const char* text;
        // Compared as a whole, so a change to the parser's wording needs the same change here.
        // Most messages quote the offending part as the user wrote it.
        const char* error;
    } cases[] = {
        {"", "no address: write host:port, for example scale-1:4001"},
        {"   ", "no address: write host:port, for example scale-1:4001"},
        {"scale-1", "no port: write scale-1:port, for example scale-1:4001"},
        {"scale-1:", "no port after the ':'"},
        {":4001", "no host before the ':'"},
        {"tcp://", "no host: write host:port, for example scale-1:4001"},
        {"telnet://scale-1:23", "unknown kind \"telnet://\": use tcp:// or rfc2217://"},
        {"scale-1:0", "the port \"0\" is not a number from 1 to 65535"},
        {"scale-1:65536", "the port \"65536\" is not a number from 1 to 65535"},
        {"scale-1:99999999999999999999", "the port \"99999999999999999999\" is not a number from 1 to 65535"},
        {"scale-1:40a1", "the port \"40a1\" is not a number from 1 to 65535"},
        {"scale-1:-1", "the port \"-1\" is not a number from 1 to 65535"},
        {"scale 1:4001", "the host name \"scale 1\" holds ' '"},
        {"-scale:4001", "a part of the host name \"-scale\" starts or ends with '-'"},
        {"scale..lab:4001", "the host name \"scale..lab\" has an empty part"},
        {"192.168.1:4001", "\"192.168.1\" is not an IPv4 address (four numbers of 0 to 255)"},
        {"192.168.1.256:4001", "\"192.168.1.256\" is not an IPv4 address (four numbers of 0 to 255)"},
        {"fe80::1:4001", "an IPv6 address goes in brackets: [fe80::1:4001]:port"},
        {"a:b:c", "more than one ':' in \"a:b:c\""},
        {"[fe80::1:4001", "the IPv6 address has no closing ']'"},
        {"[fe80::1]", "no port after the address: write [fe80::1]:port"},
        {"[fe80::1]4001", "no port after the address: write [fe80::1]:port"},
        {"[scale-1]:4001", "\"scale-1\" is not an IPv6 address"},
        {"[1::2::3]:4001", "\"1::2::3\" is not an IPv6 address"},
        {"[12345::1]:4001", "\"12345::1\" is not an IPv6 address"},
        {"[1:2:3:4:5:6:7]:4001", "\"1:2:3:4:5:6:7\" is not an IPv6 address"},
        {"[1:2:3:4:5:6:7:8:9]:4001", "\"1:2:3:4:5:6:7:8:9\" is not an IPv6 address"},
        {"[fe80::1%]:4001", "\"fe80::1%\" is not an IPv6 address"},
        {"[]:4001", "\"\" is not an IPv6 address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TNetAddressResult r = ParseNetAddress(c.text);
        // EXPECT lets the remaining rows run after a failure, unlike the ASSERT in the test above,
        // as nothing here depends on a parsed address.
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Error, c.error);
    }
}

} // namespace
