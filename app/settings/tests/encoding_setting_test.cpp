/*
 * Runs each shared stored value through EncodingFromSetting on fresh fake code pages and compares
 * page and report. The cases name ANSI and OEM by 0 and 1, so these become 1252 and 850 first; 932
 * stays 932.
 */
#include <gtest/gtest.h>

#include "app/settings/encoding_setting.h"
#include "app/settings/tests/encoding_value_cases.h"
#include "tools/testsupport/keys/fake_code_pages.h"

namespace {

TEST(EncodingSetting, GoodValuesAreTakenOthersReportedWithTheDefault)
{
    // The fake code pages' ANSI and OEM code pages.
    const auto page = [](uint32_t expected) -> uint32_t {
        if (expected == kAnsiCodePage) return 1252;
        if (expected == kOemCodePage) return 850;
        return expected;
    };
    for (const TEncodingValueCase& c : EncodingValueCases()) {
        SCOPED_TRACE(c.Stored);
        TFakeCodePages pages;
        const TEncodingSetting setting = EncodingFromSetting(pages, c.Stored);
        EXPECT_EQ(setting.Encoding.CodePage, page(c.CodePage));
        EXPECT_EQ(setting.Report, c.Report);
    }
}

} // namespace
