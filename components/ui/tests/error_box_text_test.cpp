/*
 * Checks ErrorBoxText against a table of messages and the text shown. A full stop is added only
 * when the last character's code is above that of '.', 46: '/' is 47 and gets one, '-' is 45 and
 * does not.
 */
#include <gtest/gtest.h>

#include "components/ui/application_error_box.h"

TEST(ErrorBoxText, FullStopOnlyAfterCharactersAboveFullStop)
{
    struct Case {
        std::string message, shown;
    };
    // The \xe9 case holds only if characters compare as unsigned, 233 against 46; as a signed char
    // it would be negative.
    const Case cases[] = {
        {"abc", "abc."},
        {"abc.", "abc."},
        {"x!", "x!"}, // '!' sorts below '.'
        {"x,", "x,"}, // ',' too
        {"x-", "x-"},
        {"x/", "x/."}, // '/' sorts above '.'
        {"x9", "x9."},
        {"x)", "x)"},
        {"x ", "x "},
        {"x\r", "x\r"},
        {"caf\xe9", "caf\xe9."}, // high characters sort above
        {"", ""},
        {".", "."},
        {"Device \"COM7\" Open Error !!!\rThe system cannot find the file specified",
         "Device \"COM7\" Open Error !!!\rThe system cannot find the file specified."},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}
