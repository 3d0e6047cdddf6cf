#pragma once

#include <cstdarg>
#include <cstddef>

// Writes the C++ library's message for a misused container or string into
// `out` (at most `size` bytes, always terminated), filling in its arguments.
// The library's formats use only %s, %zu and %%, and so does this; any other
// conversion is copied as it stands, and a message too long is cut short.
// The program has no use for a full printf, which would add about 25 KB.
void FormatLibraryMessage(char* out, std::size_t size, const char* format, va_list args);
