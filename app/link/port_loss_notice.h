#pragma once
// What the program tells the user when the open link fails under it and
// when it comes back: "Port COM1 lost", then "Port COM1 opened again" the
// next time that port opens; for a network device "Connection to
// scale-1:4001 lost" and "Connection to scale-1:4001 opened again". Each
// loss is told once and its return once; a link that opens without having
// been lost (the start, a manual connect after "Disconnect") is not news.
// When another link opens after a loss, the lost one is forgotten without
// a word.

#include <string>

class TPortLossNotice {
public:
    // The open link name failed and was closed; the text to tell. network:
    // name is a network device's.
    std::string Lost(const std::string& name, bool network = false);
    // name has just been opened; the text to tell, empty for nothing.
    std::string Opened(const std::string& name, bool network = false);
    // The link that was lost and has not opened since; empty when none.
    const std::string& LostPort() const { return lostPort_; }

private:
    std::string lostPort_;
};
