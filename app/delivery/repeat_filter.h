#pragma once
// "SkipRepeats": a packet whose shaped text equals the previous packet's,
// arriving within the given milliseconds of it, is not typed. So a run of
// equal readings from a streaming or polled device types once, and the
// same reading after a longer pause types again. Each packet that would be
// typed counts as the previous one for the next, typed or skipped; packets
// that the shaping ignores or that are empty neither end a run nor count.

#include <cstdint>
#include <optional>
#include <string>

class TRepeatFilter {
public:
    // windowMs 0: off, nothing is a repeat.
    void SetWindow(uint32_t windowMs);
    // True when text, arriving at tick (milliseconds, wrapping), repeats
    // the previous packet; either way text becomes the previous packet.
    bool IsRepeat(const std::string& text, uint32_t tick);

private:
    uint32_t windowMs_ = 0;
    std::optional<std::string> last_;
    uint32_t lastTick_ = 0;
};
