/*
 * Keeps the list of sinks and calls them on a medium event. The pointers are not owned, so a sink
 * must unregister before it dies.
 */
#include "data_medium.h"

#include <algorithm>

void TDataMedium::RegisterMediumEvent(IMediumEventSink* sink)
{
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void TDataMedium::UnregisterMediumEvent(IMediumEventSink* sink)
{
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void TDataMedium::NotifyMedium(int kind)
{
    const std::vector<IMediumEventSink*> snapshot = sinks_;
    for (IMediumEventSink* sink : snapshot) {
        // The loop runs over a copy, so this check skips a sink that an earlier one unregistered
        // during the round.
        if (std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end()) sink->MediumEvent(this, kind);
    }
}
