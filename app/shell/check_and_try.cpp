/*
 * Turns loaded settings into lines of text for the command line. The check gathers the problems
 * found while loading, then adds those that come up when the shaping, encoding, end key and target
 * rule are looked at here. Trying a packet takes its text through shaping, reading in the device's
 * encoding and description, the same settings deciding each step.
 */
#include "app/shell/check_and_try.h"

#include <algorithm>

#include "app/delivery/packet_reading.h"
#include "app/delivery/packet_shaping.h"
#include "app/delivery/typing_preview.h"
#include "app/settings/encoding_setting.h"
#include "app/settings/setting_problems.h"
#include "app/settings/target_window.h"
#include "app/settings/typing_method.h"
#include "keys/utf8_text.h"

namespace {

// Keeps the first place of a line that comes up twice, as a problem found in loading may be found
// again here.
void AddOnce(std::vector<std::string>& lines, const std::string& line)
{
    if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

} // namespace

std::vector<std::string> SettingsCheckLines(const TIniLoaded& loaded, TCodePages& pages)
{
    std::vector<std::string> lines;
    const TSettings& s = loaded.Settings.Settings;
    for (const std::string& p : loaded.FileProblems) AddOnce(lines, p);
    for (const std::string& p : loaded.Settings.Problems) AddOnce(lines, p);
    for (const std::string& p : loaded.ValueProblems) AddOnce(lines, p);
    for (const std::string& p : loaded.Settings.ShapingProblems) AddOnce(lines, p);
    for (const std::string& p : loaded.Settings.Notices) AddOnce(lines, p);
    for (const std::string& p : loaded.Port.Problems) AddOnce(lines, p);
    // Built for its problems alone; no packet is shaped here.
    const TPacketShaping shaping(s, loaded.Settings.ShapingProblems);
    for (const TShapingProblem& p : shaping.Problems()) AddOnce(lines, p.Message);
    // The encoding's report names what is used instead: it replaces a
    // problem of the value's text told above.
    const std::string encoding = EncodingFromSetting(pages, s.Encoding).Report;
    // rfind(line, 0) == 0 asks whether the report begins with the line, so a shorter line about
    // the same value gives way to the report that adds "; ANSI is used". This has to come before
    // the report is added, as the report begins with itself and would be erased too.
    std::erase_if(lines, [&](const std::string& line) { return !encoding.empty() && encoding.rfind(line, 0) == 0; });
    AddOnce(lines, encoding);
    if (const auto problem = KeyStringSettingProblem("End key", s.EndKeys)) AddOnce(lines, *problem);
    if (const auto problem = TargetWindowProblem(s.TargetWindow)) AddOnce(lines, *problem);
    // Either port is enough, so this is told only when both are empty.
    if (s.NetworkPort.empty() && loaded.Port.Settings.Port.empty())
        AddOnce(lines, "No device is set: give Port (a serial device) or NetworkPort (a device server)");
    return lines;
}

std::string EnforcedLine(const TIniLoaded& loaded)
{
    // A copy, because the names from the port settings are appended to it.
    std::vector<std::string> names = loaded.Settings.Enforced;
    names.insert(names.end(), loaded.Port.Enforced.begin(), loaded.Port.Enforced.end());
    if (names.empty()) return {};
    std::string line = "Set by your administrator: ";
    for (size_t i = 0; i < names.size(); ++i) line += (i ? ", " : "") + names[i];
    return line;
}

std::string TryLine(const TSettings& settings, const std::string& text, TCodePages& pages)
{
    // Settled once, as the shaping takes its lead bytes from this encoding and the reading decodes
    // with it.
    const TCodePageEncoding device = EncodingFromSetting(pages, settings.Encoding).Encoding;
    const TShapedPacket shaped =
        TPacketShaping(settings).Shape(TryItBytes(text), settings.EndKeys, DeviceLeadBytes(pages, device));
    return Utf16ToUtf8(DescribeShapedPacket(shaped, ReadShapedPacket(shaped, pages, device), device.NotValidText(),
                                            TypingMethodFromSetting(settings.TypingMethod)));
}
