#pragma once
// The log's line format and the size rule of its file, free of any platform:
//
//   line   = "[" date " " time "] " text-with-control-characters-escaped
//   record = CR LF line            (the line break goes before each line)
//
// Every character below 32 is written as a backslash, two upper-case hex
// digits and "h" (a carriage return becomes \0Dh), so a line never holds a
// line break of its own and the records of a file can be told apart by their
// CR LF. The file keeps its newest bytes up to a limit and always starts at
// a record boundary unless a single record is longer than the limit.

#include <cstddef>
#include <string>

// Each character below 32 as "\XXh".
std::string EscapeLogText(const std::string& text);

// The time stamp in front of a line: "[date time] ", "[date] ", "[time] " or
// nothing, depending on which parts are asked for.
std::string LogStamp(bool withDate, const std::string& date, bool withTime, const std::string& time);

// The line: stamp followed by the escaped text (no line break).
std::string FormatLogLine(const std::string& stamp, const std::string& text);

// The bytes appended to the file for a line.
std::string LogRecord(const std::string& line);

// The header's text: the component's class name and the system's version,
// e.g. "TLogFile, Windows 10.0 build 19045".
std::string LogHeaderText(const std::string& className, const std::string& systemVersion);

// The newest part of content that fits in limit bytes. When content is
// longer than limit, the kept part begins at the first record boundary
// (CR LF) inside the last limit bytes; when there is none (a single record
// longer than limit), the last limit bytes are kept as they are.
std::string KeepNewestBytes(const std::string& content, size_t limit);
