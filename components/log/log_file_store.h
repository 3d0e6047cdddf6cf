#pragma once
// The log file on disk: each record is appended with its own open, write and
// close, and the file keeps only its newest bytes up to a size limit. Plain
// C stdio, so it builds and is tested everywhere; paths are 8-bit texts in
// the system's code page.

#include <cstddef>
#include <string>

// Appends record to the file at path (created when missing). When the file
// would grow beyond sizeLimit, it is rewritten with its newest part as
// KeepNewestBytes gives it. A sizeLimit of 0 means no limit. False when the
// file could not be read or written.
bool AppendLogRecord(const std::string& path, const std::string& record, size_t sizeLimit);
