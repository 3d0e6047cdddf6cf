#pragma once
// The settings as the Linux program keeps them: INI files with the value
// names and meanings of the registry values (setting_values.h), read
// without regard to the names' letter case, as the registry reads them.
//
//   EOP_In = 0D0A            ; keys before any section: the default profile
//   EOP_Out = {enter}
//   Translate = 1D={F8}      ; a list is its key repeated, one item a line
//   Translate = 04=
//   Port = /dev/serial/by-id/usb-Datalogic_Scanner-if00
//   Line = 9600 8N1
//   Flow = none
//
//   [profile Scale]          ; read for --profile Scale (any letter case)
//   Port = /dev/ttyUSB1
//
// A value in double quotes keeps the blanks at its ends ("Prefix = " "").
// The file is read by inih (ini_file_linux.h); what is here is the reading
// of the entries it found.

#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings.h"

struct TIniEntry {
    std::string Name;
    std::string Value;
    int Line = 0;
};

// One section's entries in the order of the file.
struct TIniSection {
    // "" for the keys before any section header.
    std::string Name;
    std::vector<TIniEntry> Entries;
};

struct TIniDocument {
    // Where it was read from, for the messages ("/etc/serwedge/policy.conf").
    std::string Path;
    std::vector<TIniSection> Sections;
    // Lines that could not be read: "<path> line 7: not a setting".
    std::vector<std::string> Problems;
};

// The section of a profile ("" the default one): the keys before any
// section, or "[profile NAME]" with NAME in any letter case. Null when the
// document has none.
const TIniSection* ProfileSection(const TIniDocument& document, const std::string& profile);

// The values of one section through the settings' reader. A text or
// number given more than once is the last one; a number is decimal
// ("KeyDelay = 20"), and anything else raises with "<path> line 3:
// KeyDelay is not a number: 'fast'". A section of null reads as empty.
class TIniSettingsReader final : public TSettingsReader {
public:
    TIniSettingsReader(const TIniDocument& document, const TIniSection* section)
        : document_(document), section_(section)
    {
    }
    std::optional<std::string> ReadText(const std::string& name) override;
    std::optional<int32_t> ReadNumber(const std::string& name) override;
    std::optional<std::vector<std::string>> ReadTextList(const std::string& name) override;

private:
    const TIniEntry* Last(const std::string& name) const;

    const TIniDocument& document_;
    const TIniSection* section_;
};

// The names of the port's values on Linux, in place of the registry's
// "ComConfig" record.
inline constexpr const char* kIniPortValueNames[] = {"Port", "Line", "Flow"};

// One message per entry of the section whose name the program does not
// read ("<path> line 4: unknown setting 'Fliter'"), and per section header
// that is neither a profile nor empty.
std::vector<std::string> UnknownIniEntries(const TIniDocument& document);

// A value as written in the file: surrounding double quotes removed.
std::string IniValueText(const std::string& raw);
