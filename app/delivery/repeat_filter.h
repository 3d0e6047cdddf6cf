#pragma once
// "SkipRepeats": a packet whose shaped text equals the previous packet's,
// arriving within the given milliseconds of it, is not typed. So a run of
// equal readings from a streaming or polled device types once, and the
// same reading after a longer pause types again. Only a packet that was
// typed whole counts as the previous one for the next; a repeat of it that
// is skipped keeps the run going from its own arrival (the window slides);
// a packet that was not typed whole (its window closed in its middle, the
// input blocked, SerWedge closing) ends the run, so that the next equal
// reading is typed. Packets that the shaping ignores or that are empty
// neither end a run nor count.

#include <cstdint>
#include <optional>
#include <string>

class TRepeatFilter {
public:
    // windowMs 0: off, nothing is a repeat.
    void SetWindow(uint32_t windowMs);
    // True when text, arriving at tick (milliseconds, wrapping), repeats
    // the previous packet: the run then goes on from tick.
    bool IsRepeat(const std::string& text, uint32_t tick);
    // text, which arrived at tick, was typed whole: the previous packet now.
    void Typed(const std::string& text, uint32_t tick);
    // A packet was not typed whole: no packet is the previous one.
    void NotTyped() { last_.reset(); }

private:
    uint32_t windowMs_ = 0;
    std::optional<std::string> last_;
    uint32_t lastTick_ = 0;
};
