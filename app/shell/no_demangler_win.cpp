// The program never turns mangled C++ names back into source names. The C++
// library's default terminate handler would do so for the type of an uncaught
// exception, and for that alone it links the whole demangler (about 40 KB)
// into the program. This definition takes its place: the handler then
// prints the type's mangled name. Exceptions of event handlers end in the
// application's error box, so that handler is a last resort.

#include <cstddef>

namespace __cxxabiv1 {

extern "C" char* __cxa_demangle(const char*, char*, std::size_t*, int* status)
{
    if (status) *status = -2; // "not a valid mangled name": the name is shown as it is
    return nullptr;
}

} // namespace __cxxabiv1
