#pragma once
// The Options window's "Try it": a packet written into a field, and what it
// would become, told in one line.

#include <string>

#include "app/delivery/packet_reading.h"
#include "app/delivery/packet_shaping.h"
#include "app/settings/typing_method.h"
#include "keys/alt_codes.h"
#include "keys/keyboard_platform.h"

// What key presses only make of the characters: those without a key on
// the layout (or only with Ctrl or Alt alone) are shown as their Alt code
// ("{Alt+0233}"), those without a code as "{03A9 not typed}".
struct TKeysOnlyPreview {
    TKeyboardPlatform& Keyboard;
    TKeyboardLayout Layout;
    const TAltCodes& Codes;
};

// The bytes that a text of the Try it field stands for: "\xHH" is the byte
// with the two hexadecimal digits HH ("\x1D", "\x0d"), "\\" a backslash;
// any other character, backslashes included, stands for itself.
std::string TryItBytes(const std::string& text);

// "Types: " and what reaches the keyboard, key strings as written and the
// rest as typed, with control keys by name ({TAB}, {ENTER}) and a control
// character that literal typing leaves out as "{1D not typed}" ("{FEFF not
// typed}"), followed by what was left out as the "Sent: " line tells it;
// or "Not valid: " and the key string of the settings that cannot be typed;
// or "Ignored: " and why; or "Nothing to type: " and why (also when none of
// the device's bytes is valid in its encoding). read is the shaped packet read as text
// (packet_reading.h); notValid names the device's encoding as
// TCodePageEncoding::NotValidText does.
// With a rule, "Rule 2: " in place of "Types: " ("Rule 2:
// 0.125{TAB}kg{ENTER}"). By method: Paste tells the pasted and the typed parts in order
// ("Pastes: 12345, then types: {enter}"); KeysOnly shows the Alt codes
// (keysOnly; without it, as Keys).
std::u16string DescribeShapedPacket(const TShapedPacket& shaped, const TReadPacket& read,
                                    const std::string& notValid, TTypingMethod method = TTypingMethod::Keys,
                                    const TKeysOnlyPreview* keysOnly = nullptr);
