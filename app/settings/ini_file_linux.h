#pragma once
// An INI file read by inih, Debian's INI library (libinih): its entries by
// section, in the order of the file, with their line numbers. A line that
// is not a section header, a comment or NAME = VALUE, and a line longer
// than inih reads whole, are told as problems and left out (inih would
// read the rest of a long line as a line of its own).

#include <optional>
#include <string>

#include "app/settings/ini_settings.h"

// Nothing when the file does not exist; a document with a problem when it
// cannot be read.
std::optional<TIniDocument> ReadIniFile(const std::string& path);
