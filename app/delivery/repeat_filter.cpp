/*
 * Compares each packet with the last one typed whole, whose text and arrival tick it keeps.
 */
#include "app/delivery/repeat_filter.h"

void TRepeatFilter::SetWindow(uint32_t windowMs)
{
    windowMs_ = windowMs;
    last_.reset();
}

bool TRepeatFilter::IsRepeat(const std::string& text, uint32_t tick)
{
    if (windowMs_ == 0) return false;
    // The unsigned difference survives the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const bool repeat = last_ && *last_ == text && static_cast<uint32_t>(tick - lastTick_) <= windowMs_;
    if (repeat) lastTick_ = tick;
    return repeat;
}

void TRepeatFilter::Typed(const std::string& text, uint32_t tick)
{
    if (windowMs_ == 0) return;
    last_ = text;
    lastTick_ = tick;
}
