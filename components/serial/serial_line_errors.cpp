#include "components/serial/serial_line_errors.h"

#include <cstdio>

std::string LineErrorText(uint32_t errors)
{
    static const struct {
        uint32_t bit;
        const char* word;
    } kWords[] = {
        {kLineErrorParity, "parity"},
        {kLineErrorFraming, "framing"},
        {kLineErrorBreak, "break"},
        {kLineErrorOverrun, "overrun"},
        {kLineErrorQueueOverflow, "input queue overflow"},
    };
    std::string text;
    uint32_t rest = errors;
    for (const auto& w : kWords) {
        if (!(errors & w.bit)) continue;
        rest &= ~w.bit;
        if (!text.empty()) text += ", ";
        text += w.word;
    }
    if (rest) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(rest));
        if (!text.empty()) text += ", ";
        text += hex;
    }
    return text;
}

std::string LineErrorLine(const std::string& portName, uint32_t errors)
{
    return "Line error on " + portName + ": " + LineErrorText(errors);
}
