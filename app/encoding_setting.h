#pragma once
// The "Encoding" setting (REG_SZ): the encoding in which the device's bytes
// are read before they are typed. "ANSI" (also when the value is missing
// or empty) reads them in the system's ANSI code page, as SerWedge always
// did; "UTF-8", "OEM" or a code page number such as 850, 437, 1251 or 932
// read them in that encoding. A value that names no encoding SerWedge can
// use is reported once at start, and ANSI is used.

#include <optional>
#include <string>

#include "keys/code_pages.h"
#include "keys/text_encoding.h"

struct TEncodingSetting {
    // The encoding that the device's bytes are read in.
    TCodePageEncoding Encoding;
    // What to tell the user at start, naming the value; empty when it was
    // good (or missing).
    std::string Report;
};

// stored: the value's text; none for a value of another type than REG_SZ.
TEncodingSetting EncodingFromSetting(TCodePages& pages, const std::optional<std::string>& stored);
