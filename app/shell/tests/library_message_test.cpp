/*
 * Calls FormatLibraryMessage through a helper with variable arguments and compares whole messages:
 * the library's own wording, conversions that are not filled in, and buffers too small for the
 * text.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <string>

#include "app/shell/library_message.h"

namespace {

std::string Format(std::size_t size, const char* format, ...)
{
    // The size a test passes must not exceed these 128 bytes.
    char text[128];
    va_list args;
    va_start(args, format);
    FormatLibraryMessage(text, size, format, args);
    va_end(args);
    // With size 0 nothing is written, so text is still uninitialized and must not be read.
    return size == 0 ? std::string("(untouched)") : std::string(text);
}

TEST(LibraryMessage, FillsInTheLibraryFormats)
{
    // The largest std::size_t, which has the most digits a number can have here.
    const std::size_t big = static_cast<std::size_t>(-1);
    EXPECT_EQ(Format(128, "%s: __pos (which is %zu) > this->size() (which is %zu)", "basic_string::substr",
                     std::size_t{7}, std::size_t{3}),
              "basic_string::substr: __pos (which is 7) > this->size() (which is 3)");
    EXPECT_EQ(Format(128, "vector::_M_range_check: __n (which is %zu) >= this->size() (which is %zu)",
                     std::size_t{0}, big),
              "vector::_M_range_check: __n (which is 0) >= this->size() (which is " + std::to_string(big) +
                  ")");
    EXPECT_EQ(Format(128, "100%% of %s", "it"), "100% of it");
}

TEST(LibraryMessage, EdgeCases)
{
    const struct {
        std::size_t size;
        const char* format;
        std::string expected;
    } cases[] = {
        {128, "", ""},
        {128, "no conversions", "no conversions"},
        {128, "%d and %zx stay as written", "%d and %zx stay as written"},
        {128, "trailing %", "trailing %"},
        {6, "abcdefghij", "abcde"}, // cut short, terminated
        {4, "%zu", "123"},          // a number cut short too
        {1, "anything", ""},
    };
    for (const auto& c : cases) {
        // The same number goes to each case, and only %zu reads it: a buffer of 4 holds 123 and
        // the terminating zero.
        EXPECT_EQ(Format(c.size, c.format, std::size_t{12345}), c.expected) << c.format << " in " << c.size;
    }
}

TEST(LibraryMessage, NullTextAndNoRoom)
{
    // The cast gives the variable argument the pointer type that va_arg reads.
    EXPECT_EQ(Format(128, "[%s]", static_cast<const char*>(nullptr)), "[(null)]");
    EXPECT_EQ(Format(0, "abc"), "(untouched)");
}

} // namespace
