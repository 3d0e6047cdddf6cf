/*
 * Feeds markers and inputs to a TMarkerMatcher byte by byte and checks at which bytes it reports a
 * match, then checks how its position moves and when it goes back to the start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packets/data_packet.h"

namespace {

struct MatchCase {
    const char* name;
    std::string marker;
    std::string input;
    std::vector<int> matchesAt; // indexes of the bytes that complete the marker
};

// The matcher looks back one byte only, and never lets two matches overlap.
const std::vector<MatchCase> kMatchCases = {
    {"AAB_alone", "AAB", "AAB", {2}},
    {"AAB_after_AAA_is_missed", "AAB", "AAAB", {}},
    {"ABAC_after_ABAB_is_missed", "ABAC", "ABABAC", {}},
    {"ABAC_alone", "ABAC", "ABAC", {3}},
    {"CRLF_after_CR", "\r\n", "\r\r\n", {2}},
    {"CRLF_twice", "\r\n", "a\r\nb\r\n", {2, 5}},
    {"empty_never_matches", "", "abc\r\n", {}},
    {"one_byte_every_occurrence", "A", "AxAA", {0, 2, 3}},
    {"no_overlap", "AA", "AAAAA", {1, 3}},
    {"mismatch_on_first_byte_restarts", "AB", "AAB", {2}},
    {"nul_bytes", std::string("\0\1", 2), std::string("\0\0\1\1", 4), {2}},
    {"high_bytes", "\xFF\x80", "\xFF\xFF\x80\x80", {2}},
    {"no_case_folding", "ab", "AB", {}},
};

class MarkerMatcherTable : public ::testing::TestWithParam<MatchCase> {};

// After a mismatch the matcher only tries the same byte as the first of the marker. With AAB and
// input AAAB, the third A is not the expected B and counts as a new first byte; the B then meets
// the expected second A and the match is missed.
TEST_P(MarkerMatcherTable, CompletesExactlyAtTheExpectedBytes)
{
    const MatchCase& c = GetParam();
    TMarkerMatcher matcher(c.marker);
    std::vector<int> matches;
    for (size_t i = 0; i < c.input.size(); ++i)
        if (matcher.MatchByte(static_cast<uint8_t>(c.input[i]))) matches.push_back(static_cast<int>(i));
    EXPECT_EQ(matches, c.matchesAt);
}

INSTANTIATE_TEST_SUITE_P(Markers, MarkerMatcherTable, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarkerMatcher, SetMarkerAndRestartStartFromTheFirstByte)
{
    TMarkerMatcher matcher("ABC");
    EXPECT_EQ(matcher.MarkerLength(), 3);
    // Counts from 1 and names the marker byte expected next: 3 after "AB", and 1 again after a
    // complete match.
    EXPECT_EQ(matcher.MarkerPos(), 1);
    matcher.MatchByte('A');
    matcher.MatchByte('B');
    EXPECT_EQ(matcher.MarkerPos(), 3);
    matcher.RestartMarker();
    EXPECT_EQ(matcher.MarkerPos(), 1);
    EXPECT_FALSE(matcher.MatchByte('C'));

    matcher.MatchByte('A');
    // Drops the "A" matched so far along with the old marker.
    matcher.SetMarker("XY");
    EXPECT_EQ(matcher.Marker(), "XY");
    EXPECT_EQ(matcher.MarkerLength(), 2);
    EXPECT_EQ(matcher.MarkerPos(), 1);
    EXPECT_FALSE(matcher.MatchByte('X'));
    EXPECT_TRUE(matcher.MatchByte('Y'));
    EXPECT_EQ(matcher.MarkerPos(), 1);
}

} // namespace
