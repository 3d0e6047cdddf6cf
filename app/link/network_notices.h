#pragma once
// What the program tells of a network device's connection beside its loss
// and return (port_loss_notice.h), each without flooding the log while the
// reconnection tries again every few seconds:
// - "scale-1:4001 refused the connection (busy or closed)", or with the
//   server's own words "Connection to scale-1:4001 refused: Port's device
//   already in use": once, at the first refused attempt; again only after a
//   connection has opened since. A device server that serves one client
//   refuses while another PC (or a program that vanished without closing)
//   holds it.
// - "scale-1:4001 does not take line settings (RFC 2217 refused)": once
//   per address for the run: the server's answer does not change by
//   asking again.

#include <set>
#include <string>

class TNetworkNotices {
public:
    // An attempt to connect to name was refused, the server saying words
    // (empty: nothing); the text to tell, empty for nothing.
    std::string Refused(const std::string& name, const std::string& words = {});
    // A connection to name has opened.
    void Opened(const std::string& name);
    // The server name refused the COM port option; the text to tell, empty
    // for nothing.
    std::string LineSettingsRefused(const std::string& name);

private:
    std::string refused_;
    std::set<std::string> noLineSettings_;
};
