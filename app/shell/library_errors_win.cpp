// The C++ library reports the misuse of its containers and strings (an
// index out of range, a length beyond the largest) through a few functions
// that throw its standard exceptions. Those exception classes keep their
// message in the library's older string type, and for that alone the whole
// of that string and its support (about 45 KB) would be linked into the
// program. These definitions take the library's place: they throw the
// program's own Exception with the same message, which every handler of
// the program catches as a std::exception, as it would the standard ones.
// No code of the program catches those classes by name. Their messages
// are formatted without the C library's printf (library_message.h).

#include <cstdarg>
#include <new>
#include <string>

#include "app/shell/library_message.h"
#include "components/core/sysutils.h"

namespace std {

// Defined here too, as they share the library's file with those below.
void __throw_bad_alloc()
{
    throw std::bad_alloc();
}

void __throw_bad_array_new_length()
{
    throw std::bad_array_new_length();
}

void __throw_length_error(const char* what)
{
    throw Exception(what);
}

void __throw_logic_error(const char* what)
{
    throw Exception(what);
}

void __throw_out_of_range_fmt(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    FormatLibraryMessage(text, sizeof text, format, args);
    va_end(args);
    throw Exception(text);
}

void __throw_system_error(int code)
{
    throw Exception("system error " + std::to_string(code));
}

} // namespace std
