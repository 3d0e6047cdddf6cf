#pragma once
// The system's keyboard configuration as Debian keeps it for the console
// and the display server (/etc/default/keyboard, what localectl shows):
// shell assignments such as
//
//   XKBMODEL="pc105"
//   XKBLAYOUT="fr,us"
//   XKBVARIANT="oss,"
//
// The first layout of a list is the one a session starts with; its
// variant is the first of the variants.

#include <string>

struct TKeyboardConfiguration {
    std::string Model;
    std::string Layout;
    std::string Variant;
    std::string Options;

    bool operator==(const TKeyboardConfiguration&) const = default;
};

// What the text sets; missing values stay empty. Lines that are not such
// assignments (comments, blank lines, anything else) are passed over.
TKeyboardConfiguration ParseKeyboardConfiguration(const std::string& text);
