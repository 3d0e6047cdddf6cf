// What is told of a network device while the reconnection tries again and
// again: its loss and return, a refused connection, a server that takes no
// line settings; and the stored address.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/link/network_notices.h"
#include "app/link/port_loss_notice.h"
#include "app/settings/settings.h"

namespace {

// The second argument picks the wording: with true the loss is told as a connection, where a COM
// port's would read "Port COM1 lost".
TEST(NetworkNotices, ALossAndItsReturnAreNamedAsAConnection)
{
    TPortLossNotice notice;
    EXPECT_EQ(notice.Lost("scale-1:4001", true), "Connection to scale-1:4001 lost");
    EXPECT_EQ(notice.Opened("scale-1:4001", true), "Connection to scale-1:4001 opened again");
    // The first Opened used up the remembered loss, so a second one has nothing to tell.
    EXPECT_EQ(notice.Opened("scale-1:4001", true), "");
}

// Runs one TNetworkNotices through a whole history, so the order of the rows matters: each
// expectation depends on the refusals and openings before it.
TEST(NetworkNotices, ARefusalIsToldOnceUntilAConnectionOpens)
{
    TNetworkNotices notices;
    const char* const refused = "scale-1:4001 refused the connection (busy or closed)";
    // Each row: what happens, and what is told.
    const struct {
        const char* event;
        const char* name;
        // The exact text expected from Refused, or empty when nothing is to be told. Rows with
        // "opened" are run only for their effect on the rows after them.
        std::string told;
    } steps[] = {
        {"refused", "scale-1:4001", refused},
        {"refused", "scale-1:4001", ""}, // the reconnection's next tries
        {"refused", "scale-1:4001", ""},
        {"opened", "scale-1:4001", ""},
        {"refused", "scale-1:4001", refused}, // busy again after a connection
        {"refused", "scale-2:4001", "scale-2:4001 refused the connection (busy or closed)"},
        {"opened", "scale-1:4001", ""}, // not the one that refused last
        {"refused", "scale-2:4001", ""},
        {"opened", "scale-2:4001", ""},
        {"said", "scale-2:4001", "Connection to scale-2:4001 refused: Port's device already in use"},
        {"said", "scale-2:4001", ""}, // its words are told once too
    };
    int row = 0;
    for (const auto& s : steps) {
        // The same event and name occur in several rows, so the row number is needed to find the
        // one that failed.
        SCOPED_TRACE("row " + std::to_string(row++) + ": " + s.event + " " + s.name);
        if (std::string(s.event) == "opened")
            notices.Opened(s.name);
        else if (std::string(s.event) == "said")
            EXPECT_EQ(notices.Refused(s.name, "Port's device already in use"), s.told);
        else
            EXPECT_EQ(notices.Refused(s.name), s.told);
    }
}

// Unlike a refused connection, this notice is not renewed by an opening: a server that takes no
// line settings would otherwise be reported after each reconnection.
TEST(NetworkNotices, NoLineSettingsIsToldOncePerAddress)
{
    TNetworkNotices notices;
    EXPECT_EQ(notices.LineSettingsRefused("scale-1:4001"),
              "scale-1:4001 does not take line settings (RFC 2217 refused)");
    notices.Opened("scale-1:4001");
    EXPECT_EQ(notices.LineSettingsRefused("scale-1:4001"), "");
    // Another address gets its own notice, and an IPv6 host keeps its brackets in the text.
    EXPECT_EQ(notices.LineSettingsRefused("[::1]:4001"),
              "[::1]:4001 does not take line settings (RFC 2217 refused)");
}

// The stored "NetworkPort" text, read through the settings reader.
class OneValue : public TSettingsReader {
public:
    std::map<std::string, std::string> texts;
    // Makes the read of NetworkPort throw, as for a stored value of another type.
    bool wrongType = false;
    std::optional<std::string> ReadText(const std::string& name) override
    {
        if (name == "NetworkPort" && wrongType)
            throw std::runtime_error("Invalid data type for 'NetworkPort'");
        const auto it = texts.find(name);
        // A name that is not in the map reads as not stored, which differs from a stored empty
        // text.
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    // Numbers and lists read as not stored, so the NetworkPort text alone decides what the cases
    // expect.
    std::optional<int32_t> ReadNumber(const std::string&) override { return std::nullopt; }
    std::optional<std::vector<std::string>> ReadTextList(const std::string&) override { return std::nullopt; }
};

// Tells apart the two ways a stored value is reported. A value of the wrong type is lost and goes
// to Problems; a text that is no address is kept as written and goes to Notices, with the COM port
// used instead.
TEST(NetworkPortSetting, IsKeptAsWrittenAndOneThatIsNoAddressIsToldWithoutABox)
{
    const struct {
        // Null means that nothing is stored; "" is a stored empty text. Both must load silently as
        // an empty setting.
        const char* stored;
        bool wrongType;
        std::string kept;
        std::vector<std::string> problems;
        std::vector<std::string> notices;
    } cases[] = {
        {nullptr, false, "", {}, {}},
        {"", false, "", {}, {}},
        {"rfc2217://scale-1:4001", false, "rfc2217://scale-1:4001", {}, {}},
        {"scale-1",
         false,
         "scale-1",
         {},
         {"NetworkPort \"scale-1\" is not a network address (no port: write scale-1:port, for example "
          "scale-1:4001); the COM port is used"}},
        {nullptr, true, "", {"Invalid data type for 'NetworkPort'"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        OneValue reader;
        // A null must not reach the map, since a std::string cannot be made from a null pointer.
        if (c.stored) reader.texts["NetworkPort"] = c.stored;
        reader.wrongType = c.wrongType;
        // ReadSettings has to catch the reader's exception itself: the wrongType row expects its
        // message in Problems, not a throw.
        const TLoadedSettings loaded = ReadSettings(reader);
        EXPECT_EQ(loaded.Settings.NetworkPort, c.kept);
        EXPECT_EQ(loaded.Problems, c.problems);
        EXPECT_EQ(loaded.Notices, c.notices);
    }
}

} // namespace
