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
#include "packets/byte_set.h"

// The report for a stored value of another type than text.
inline constexpr char kEncodingNotTextReport[] = "Encoding is not a text value (REG_SZ); ANSI is used";

// What is wrong with the value's text as such (not a name or number of an
// encoding); none when it is good.
std::optional<std::string> EncodingTextProblem(const std::string& text);

// What is wrong with the value: its text, or the code page it names (not
// installed, or of a kind that SerWedge cannot read); none when it is good.
std::optional<std::string> EncodingProblem(TCodePages& pages, const std::string& text);

struct TEncodingSetting {
    // The encoding that the device's bytes are read in.
    TCodePageEncoding Encoding;
    // What to tell the user, naming the value; empty when it was good.
    std::string Report;
};

// The encoding that the stored text names, if the system has it in a form
// that SerWedge can read; else the ANSI code page, with the report.
TEncodingSetting EncodingFromSetting(TCodePages& pages, const std::string& text);

// The lead bytes of a double-byte code page (932, 936, 949, 950): the
// bytes that begin a character of two. With them the end marker, Translate
// and the patterns see characters, not bytes: the second byte of a
// character can equal an ASCII byte (Shift-JIS "ソ" is 83 5C, 5C being a
// backslash). None for every other encoding.
TByteSet DeviceLeadBytes(TCodePages& pages, const TCodePageEncoding& encoding);
