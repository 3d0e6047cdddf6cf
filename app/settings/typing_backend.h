#pragma once
// The Linux program's way of typing and the layout it assumes (the
// Windows program reads neither: Windows types through SendInput on the
// layout of the window in front).
//   "Typing": "auto" (the default): X11 where a display answers, the
//        virtual keyboard otherwise (Wayland, a console, a kiosk);
//        "x11": XTest on the display; "uinput": a virtual keyboard made
//        through /dev/uinput, read by the session with its own layout.
//   "Layout" and "Variant": that layout, as XKB names it ("fr", "de";
//        "intl", "nodeadkeys"), for the virtual keyboard; empty: the
//        system's keyboard configuration (/etc/default/keyboard, what
//        localectl shows). X11 reads the server's own keymap instead.

#include <optional>
#include <string>

enum class TTypingBackend { Auto, X11, Uinput };

// The back-end a value names (case does not matter); Auto for an empty
// value and one that names none (SettingsProblems tells about those).
TTypingBackend TypingBackendFromSetting(const std::string& text);
// "Typing must be auto, x11 or uinput, not \"wayland\"".
std::optional<std::string> TypingBackendProblem(const std::string& text);
// Why a Layout or Variant value is no XKB name (letters, digits, '_' and
// '-' only, such as "fr" or "dvorak-intl"); nothing for a name or empty.
std::optional<std::string> LayoutNameProblem(const char* setting, const std::string& text);
