/*
 * Decides whether keys are typed through a Linux uinput virtual keyboard, and sets that keyboard
 * up. The Typing setting settles the choice or, when it is automatic, whether an X11 display
 * accepts a connection. The start then goes in order: layout names from the settings and the
 * system's keyboard file, a compiled keymap, the device, and last the typing object built on the
 * keymap. The first of these to fail ends the start, with the reason in Line.
 */
#include "app/shell/uinput_start_linux.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/settings/typing_backend.h"

namespace {

// The system's keyboard configuration, as localectl shows it on Debian.
constexpr char kKeyboardConfiguration[] = "/etc/default/keyboard";

// A file that can't be opened gives an empty string, not an error.
std::string FileText(const char* path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::string UinputDevicePath()
{
    const char* path = std::getenv("SERWEDGE_UINPUT_DEVICE");
    return path && path[0] ? path : "/dev/uinput";
}

bool X11DisplayAnswers()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) return false;
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through the connection's error state, and even a failed
    // connection has to be disconnected.
    const bool answers = conn && xcb_connection_has_error(conn) == 0;
    if (conn) xcb_disconnect(conn);
    return answers;
}

bool UsesUinput(const TSettings& settings)
{
    switch (TypingBackendFromSetting(settings.Typing)) {
    case TTypingBackend::Uinput: return true;
    case TTypingBackend::X11: return false;
    case TTypingBackend::Auto: return !X11DisplayAnswers();
    }
    return false;
}

TUinputStart StartUinputTyping(const TSettings& settings)
{
    TUinputStart start;
    const TKeyboardConfiguration names =
        AssumedLayout(settings.Layout, settings.Variant, FileText(kKeyboardConfiguration));
    std::string problem;
    start.Keymap = TSessionKeymap::Compile(names, problem);
    if (!start.Keymap) {
        start.Line = "Cannot type by a virtual keyboard (Typing = uinput): " + problem +
                     " (set Layout and Variant as XKB names them, such as fr or de and nodeadkeys)";
        return start;
    }
    start.Keyboard = TUinputKeyboard::Create(UinputDevicePath(), problem);
    // Keymap is already set on this path, so it alone does not mean that the start succeeded.
    if (!start.Keyboard) {
        start.Line = problem;
        return start;
    }
    start.Typing = std::make_unique<TUinputTyping>(start.Keymap->Lookup());
    start.Line = "Typing by a virtual keyboard (uinput), read with the keyboard layout " +
                 start.Keymap->Name() + (settings.Layout.empty() ? " (the system's)" : " (the settings')");
    return start;
}
