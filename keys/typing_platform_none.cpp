#include "keys/typing_platform.h"

// Off Windows there is no keyboard to type on: callers install one (tests
// install the recording fake).
std::optional<TTypingPlatform> DefaultTypingPlatform()
{
    return std::nullopt;
}
