/*
 * Builds the log's lines and records and cuts old content down to a limit. EscapeLogText leaves no
 * CR LF inside a line, and KeepNewestBytes relies on this when it takes the next CR LF for the
 * start of a record.
 */
#include "log_format.h"

std::string EscapeLogText(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, bytes from 128 up would be negative and pass the test below 32.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32) {
            out += '\\';
            out += kHex[c >> 4];
            out += kHex[c & 15];
            out += 'h';
        } else {
            out += ch;
        }
    }
    return out;
}

std::string LogStamp(bool withDate, const std::string& date, bool withTime, const std::string& time)
{
    if (!withDate && !withTime) return {};
    std::string stamp = "[";
    if (withDate) stamp += date;
    if (withDate && withTime) stamp += ' ';
    if (withTime) stamp += time;
    stamp += "] ";
    return stamp;
}

std::string FormatLogLine(const std::string& stamp, const std::string& text)
{
    return stamp + EscapeLogText(text);
}

std::string LogRecord(const std::string& line)
{
    return "\r\n" + line;
}

std::string LogHeaderText(const std::string& className, const std::string& systemVersion)
{
    return className + ", " + systemVersion;
}

std::string KeepNewestBytes(const std::string& content, size_t limit)
{
    if (content.size() <= limit) return content;
    const size_t start = content.size() - limit;
    // With "\r\naa\r\nbb" and limit 7, start is 1, the search finds 4, and "\r\nbb" remains.
    const size_t boundary = content.find("\r\n", start);
    if (boundary == std::string::npos) return content.substr(start);
    return content.substr(boundary);
}
