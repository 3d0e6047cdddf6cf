/*
 * Runs stored Encoding texts through EncodingFromSetting with a fresh fake set of code pages for
 * each case, and checks both the code page chosen and the report given.
 */
#include <gtest/gtest.h>

#include "app/encoding_setting.h"
#include "keys/fake_code_pages.h"

namespace {

TEST(EncodingSetting, GoodValuesAreTakenOthersReportedWithTheDefault)
{
    // An empty Report means the value was taken. A refused value falls back to 1252, the same
    // number ANSI gives here, so only the report tells the two apart: "UTF-16" fails as a name,
    // "1200" as a number.
    const struct {
        std::string Stored;
        uint32_t CodePage;
        const char* Report;
    } cases[] = {
        {"", 1252, ""},
        {"ANSI", 1252, ""},
        {"UTF-8", 65001, ""},
        {"utf8", 65001, ""},
        {"OEM", 850, ""},
        {"850", 850, ""},
        {"932", 932, ""},
        {"65001", 65001, ""},
        {"UTF-16", 1252,
         "Encoding \"UTF-16\" is not known (ANSI, UTF-8, OEM or a code page number); ANSI is used"},
        {"cp 850", 1252,
         "Encoding \"cp 850\" is not known (ANSI, UTF-8, OEM or a code page number); ANSI is used"},
        {"1200", 1252,
         "Encoding \"1200\" is not a code page of this system that SerWedge can read; ANSI is used"},
        {"50220", 1252,
         "Encoding \"50220\" is not a code page of this system that SerWedge can read; ANSI is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TFakeCodePages pages;
        const TEncodingSetting setting = EncodingFromSetting(pages, c.Stored);
        EXPECT_EQ(setting.Encoding.CodePage, c.CodePage);
        EXPECT_EQ(setting.Report, c.Report);
    }
}

} // namespace
