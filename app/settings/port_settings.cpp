/*
 * Reads the port's three texts from the settings layers and checks them, and writes line and flow
 * settings back as text. ReadPortSettings goes through a table of names and reader functions; for
 * each name it asks the layers in turn and keeps the first value that can be used, so the line may
 * come from the policy and the port from the user. A reader function returns its problem, or
 * nothing when it has stored the value. Problems of the administrator's layers and of the user's
 * are gathered apart and joined at the end.
 */
#include "app/settings/port_settings.h"

#include <charconv>

#include "components/core/sysutils.h"

namespace {

constexpr uint32_t kPortMaxBaudRate = 4000000;

std::string PortLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// One of the values: its problem, or nothing when it was read into the
// settings.
using TPortValueReader = std::optional<std::string> (*)(const std::string& text, TPortSettings& settings);

std::optional<std::string> PortPathValue(const std::string& text, TPortSettings& settings)
{
    return ReadPortText(text, settings.Port);
}

std::optional<std::string> PortLineValue(const std::string& text, TPortSettings& settings)
{
    return ReadLineText(text, settings.Line);
}

// The flow is kept in Line.Control, which ReadLineText leaves alone, so Line and Flow do not
// overwrite each other.
std::optional<std::string> PortFlowValue(const std::string& text, TPortSettings& settings)
{
    return ReadFlowText(text, settings.Line.Control);
}

struct TPortSettingValue {
    const char* Name;
    TPortValueReader Read;
};
constexpr TPortSettingValue kPortSettingValues[] = {{"Port", PortPathValue}, {"Line", PortLineValue}, {"Flow", PortFlowValue}};

} // namespace

std::optional<std::string> ReadPortText(const std::string& text, std::string& port)
{
    // An empty text is a valid value meaning no port, so an empty Port in the policy also ends the
    // search through the layers.
    if (text.empty()) {
        port.clear();
        return std::nullopt;
    }
    if (text.find('\0') != std::string::npos || text.find('\n') != std::string::npos)
        return "Port must be a device path such as /dev/ttyUSB0";
    // port is written before the check below: "ttyUSB0" becomes "/dev/ttyUSB0" and passes, while
    // "usb/0" is stored as it is and then refused. A caller must not use port when a problem comes
    // back.
    port = text.find('/') == std::string::npos ? "/dev/" + text : text;
    if (port[0] != '/') return "Port must be a device path such as /dev/ttyUSB0, not '" + text + "'";
    return std::nullopt;
}

std::optional<std::string> ReadLineText(const std::string& text, TComLineSettings& line)
{
    const std::string problem = "Line must be like 9600 8N1, not '" + text + "'";
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) return problem;
    const std::string rate = text.substr(0, blank);
    // Several blanks may stand between rate and frame, but none before the rate: " 9600 8N1" gives
    // an empty rate, which from_chars refuses.
    const size_t frameStart = text.find_first_not_of(' ', blank);
    const std::string frame = frameStart == std::string::npos ? std::string() : text.substr(frameStart);
    uint32_t baud = 0;
    const auto [at, error] = std::from_chars(rate.data(), rate.data() + rate.size(), baud);
    // A rate too large for 32 bits ends here with the general message; 5000000 still fits and gets
    // the one about the limit.
    if (error != std::errc() || at != rate.data() + rate.size() || baud == 0) return problem;
    if (baud > kPortMaxBaudRate)
        return "Line: the baud rate must be at most " + std::to_string(kPortMaxBaudRate) + ", not " + rate;
    // With at least three characters, frame[1] and a text for the stop bits exist below.
    if (frame.size() < 3 || frame[0] < '5' || frame[0] > '8') return problem;
    TComParityCode parity;
    // Setting bit 0x20 turns an ASCII capital into its small letter: 'N' is 4E and becomes 6E.
    switch (frame[1] | 0x20) {
    case 'n': parity = TComParityCode::None; break;
    case 'o': parity = TComParityCode::Odd; break;
    case 'e': parity = TComParityCode::Even; break;
    case 'm': parity = TComParityCode::Mark; break;
    case 's': parity = TComParityCode::Space; break;
    default: return problem;
    }
    // The rest must match in full, so "8N1 " with a blank at the end is refused.
    const std::string stop = frame.substr(2);
    TComStopCode stopSize;
    if (stop == "1")
        stopSize = TComStopCode::One;
    else if (stop == "1.5")
        stopSize = TComStopCode::OneAndHalf;
    else if (stop == "2")
        stopSize = TComStopCode::Two;
    else
        return problem;
    // Stored only now that every part is good, so line is unchanged when a problem is returned.
    line.BaudRate = baud;
    line.DataSize = static_cast<uint8_t>(frame[0] - '0');
    line.Parity = parity;
    line.StopSize = stopSize;
    return std::nullopt;
}

std::optional<std::string> ReadFlowText(const std::string& text, TComFlowCode& flow)
{
    const std::string word = PortLower(text);
    if (word == "none")
        flow = TComFlowCode::None;
    else if (word == "rtscts")
        flow = TComFlowCode::Hardware;
    else if (word == "xonxoff")
        flow = TComFlowCode::XonXoff;
    else
        return "Flow must be none, rtscts or xonxoff, not '" + text + "'";
    return std::nullopt;
}

std::string LineText(const TComLineSettings& line)
{
    // Both tables are indexed by the numeric values of the codes, so they must change together
    // with the enums; the remainder keeps a value past the end inside the table.
    static const char kParity[] = "?NOEMS";
    static const char* const kStop[] = {"?", "1", "2", "1.5"};
    return std::to_string(line.BaudRate) + " " + std::to_string(line.DataSize) +
           kParity[static_cast<int>(line.Parity) % 6] + kStop[static_cast<int>(line.StopSize) % 4];
}

std::string FlowText(TComFlowCode flow)
{
    switch (flow) {
    case TComFlowCode::None: return "none";
    case TComFlowCode::XonXoff: return "xonxoff";
    case TComFlowCode::Hardware: return "rtscts";
    }
    return "none";
}

TLoadedPortSettings ReadPortSettings(const TSettingsLayers& layers)
{
    TLoadedPortSettings loaded;
    std::vector<std::string> userProblems;
    for (const TPortSettingValue& value : kPortSettingValues) {
        // The layers in the order they win; the administrator's values that
        // cannot be used are told and passed over.
        const struct {
            TSettingsReader* Reader;
            const char* Layer;
        } order[] = {{layers.Policy, "Policy"}, {layers.User, nullptr}, {layers.Recommended, "Recommended"}};
        for (const auto& [reader, layer] : order) {
            if (!reader) continue;
            std::optional<std::string> text;
            try {
                text = reader->ReadText(value.Name);
            } catch (const std::exception& e) {
                (layer ? loaded.Problems : userProblems).push_back(ExceptionMessage(e));
                continue;
            }
            if (!text) continue;
            // Works on a copy, because a reader function may write before it refuses, as
            // ReadPortText does; the settings take the copy over only on success.
            TPortSettings candidate = loaded.Settings;
            if (const std::optional<std::string> problem = value.Read(*text, candidate)) {
                if (layer)
                    loaded.Problems.push_back(std::string(layer) + " value '" + value.Name +
                                              "' cannot be used: " + *problem);
                else
                    userProblems.push_back(*problem);
                continue;
            }
            loaded.Settings = candidate;
            // Only a policy value that was accepted counts as enforced; after a refused one the
            // user's value is tried.
            if (reader == layers.Policy) loaded.Enforced.push_back(value.Name);
            break;
        }
    }
    loaded.Problems.insert(loaded.Problems.end(), userProblems.begin(), userProblems.end());
    return loaded;
}
