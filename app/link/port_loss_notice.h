#pragma once
// What the program tells the user when the open port fails under it and
// when it comes back: "Port COM1 lost", then "Port COM1 opened again" the
// next time that port opens. Each loss is told once and its return once; a
// port that opens without having been lost (the start, a manual connect
// after "Disconnect") is not news. When another port opens after a loss,
// the lost one is forgotten without a word.

#include <string>

class TPortLossNotice {
public:
    // The open port portName failed and was closed; the text to tell.
    std::string Lost(const std::string& portName);
    // portName has just been opened; the text to tell, empty for nothing.
    std::string Opened(const std::string& portName);
    // The port that was lost and has not opened since; empty when none.
    const std::string& LostPort() const { return lostPort_; }

private:
    std::string lostPort_;
};
