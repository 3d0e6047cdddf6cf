/*
 * Formats a message into a buffer of fixed size. Each character goes through Output::Put, which
 * drops what no longer fits, so the loops need no length checks of their own.
 */
#include "app/shell/library_message.h"

namespace {
struct Output {
    char* at;
    char* last; // room for the terminating zero

    void Put(char c)
    {
        if (at < last) *at++ = c;
    }
};

void PutNumber(Output& out, std::size_t value)
{
    // Enough for a 64-bit value, which has at most 20 digits. They are found last first and put
    // out in reverse.
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) out.Put(digits[--count]);
}
} // namespace

void FormatLibraryMessage(char* out, std::size_t size, const char* format, va_list args)
{
    // With no room even for the zero, size - 1 below would wrap around.
    if (size == 0) return;
    Output o{out, out + size - 1};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            o.Put(*p);
        } else if (p[1] == 's') {
            const char* text = va_arg(args, const char*);
            for (const char* t = text ? text : "(null)"; *t != '\0'; ++t) o.Put(*t);
            ++p;
        } else if (p[1] == 'z' && p[2] == 'u') {
            PutNumber(o, va_arg(args, std::size_t));
            p += 2;
        } else if (p[1] == '%') {
            o.Put('%');
            ++p;
        } else {
            // Takes no argument; the characters after the % follow as plain text. A % at the very
            // end comes here too.
            o.Put('%');
        }
    }
    *o.at = '\0';
}
