#include "keys/keyboard_platform.h"

// Off Windows there is no keyboard to type on: callers install one (tests
// install the recording fake).
TKeyboardPlatform* DefaultKeyboardPlatform()
{
    return nullptr;
}
