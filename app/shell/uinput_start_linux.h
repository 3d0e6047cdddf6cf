#pragma once
// The start of typing by a virtual keyboard: whether the settings choose it
// (Typing = uinput, or auto where no X display answers), the layout it is
// read with, and the device itself, made once at the start and kept.

#include <memory>
#include <string>

#include "app/settings/settings.h"
#include "keys/session_keymap_linux.h"
#include "keys/uinput_keyboard_linux.h"

// The uinput node: /dev/uinput, or $SERWEDGE_UINPUT_DEVICE (for tests and
// for a site that renames the node).
std::string UinputDevicePath();

// Whether an X display answers ($DISPLAY, connected and closed again).
bool X11DisplayAnswers();

// Whether the settings choose the virtual keyboard here.
bool UsesUinput(const TSettings& settings);

struct TUinputStart {
    std::unique_ptr<TSessionKeymap> Keymap;
    std::unique_ptr<TUinputKeyboard> Keyboard;
    std::unique_ptr<TUinputTyping> Typing;
    // The line that says which layout is assumed (told once), or why the
    // virtual keyboard cannot be had (the program ends then).
    std::string Line;
};

// The layout (the settings', else the system's, else us) compiled and the
// device made.
TUinputStart StartUinputTyping(const TSettings& settings);
