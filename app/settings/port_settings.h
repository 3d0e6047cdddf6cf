#pragma once
// The serial port's settings where the registry keeps the "ComConfig"
// record (the Linux program's INI files): "Port" (the device, best its
// /dev/serial/by-id name, which survives replugging), "Line" ("9600 8N1":
// baud rate, data bits, parity N, O, E, M or S, stop bits 1, 1.5 or 2) and
// "Flow" (none, rtscts or xonxoff). The defaults are the Windows program's:
// no port, 9600 8N1 with RTS/CTS. Layered as the other values are
// (settings_policy.h): the policy's, the user's, the recommended, the
// default.

#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings_policy.h"
#include "components/net/com_line_settings.h"

struct TPortSettings {
    // A device path; a bare name ("ttyUSB0") is taken as /dev/ttyUSB0.
    std::string Port;
    TComLineSettings Line;

    bool operator==(const TPortSettings&) const = default;
};

// "Line": fills line's rate, data bits, parity and stop bits; the problem
// when the text is not such a line ("Line must be like 9600 8N1, not
// '9600'").
std::optional<std::string> ReadLineText(const std::string& text, TComLineSettings& line);
// "Flow": none, rtscts or xonxoff in any letter case.
std::optional<std::string> ReadFlowText(const std::string& text, TComFlowCode& flow);
// "Port": the device path it names.
std::optional<std::string> ReadPortText(const std::string& text, std::string& port);

// "Line" and "Flow" as the settings file writes them: "19200 7E1", "rtscts".
std::string LineText(const TComLineSettings& line);
std::string FlowText(TComFlowCode flow);

struct TLoadedPortSettings {
    TPortSettings Settings;
    // As TLoadedSettings::Problems, the administrator's first.
    std::vector<std::string> Problems;
    // The names that the policy sets.
    std::vector<std::string> Enforced;
};
TLoadedPortSettings ReadPortSettings(const TSettingsLayers& layers);
