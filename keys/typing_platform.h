#pragma once
// What typing uses of the system: the keyboard, the typing thread's message
// pump and the message boxes, each behind its own interface, so that a
// stand-in replaces only what it stands in for (the program hands the boxes
// to a queue of its own; tests record the keyboard and the pump).

#include <concepts>
#include <optional>

#include "keys/keyboard_platform.h"
#include "keys/message_boxes.h"
#include "keys/message_pump.h"

struct TTypingPlatform {
    TTypingPlatform(TKeyboardPlatform& keyboard, TMessagePump& pump, TMessageBoxes& boxes)
        : Keyboard(keyboard), Pump(pump), Boxes(boxes)
    {
    }
    // One object that is all three: the system's own, the recording fake.
    template <class TAll>
    requires std::derived_from<TAll, TKeyboardPlatform> && std::derived_from<TAll, TMessagePump> &&
        std::derived_from<TAll, TMessageBoxes>
        TTypingPlatform(TAll& all) : Keyboard(all), Pump(all), Boxes(all)
    {
    }

    TKeyboardPlatform& Keyboard;
    TMessagePump& Pump;
    TMessageBoxes& Boxes;
};

// The platform of this build: user32 in Windows builds, none elsewhere.
std::optional<TTypingPlatform> DefaultTypingPlatform();
