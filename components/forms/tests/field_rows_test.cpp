// The layout of a settings page: the field column after the widest
// caption, a caption too wide for the page above its field, fields within
// the page, messages beside or below, rows that never overlap.

#include "components/forms/field_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// At 96 pixels per inch, as the Options window asks.
TRowMetrics Metrics(int width)
{
    TRowMetrics m;
    m.Width = width;
    m.Margin = 8;
    m.Gap = 8;
    m.RowGap = 6;
    m.LineHeight = 21;
    m.MinFieldWidth = 120;
    m.MinMessageWidth = 100;
    return m;
}

TFieldRow Row(int captionWidth, int fieldWidth, int fieldHeight = 21, int messageHeight = 13)
{
    return {captionWidth, captionWidth > 0 ? 13 : 0, fieldWidth, fieldHeight, messageHeight};
}

// What holds for every layout: each caption ends a gap before its field
// (or stands above it), everything inside the page, rows in order without
// overlapping.
void ExpectSound(const std::vector<TFieldRow>& rows, const TRowMetrics& m, const TRowLayout& layout)
{
    ASSERT_EQ(layout.Rows.size(), rows.size());
    int previousBottom = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRowPlaces& p = layout.Rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        if (rows[i].CaptionWidth > 0) {
            EXPECT_GE(p.Caption.Left, m.Margin);
            if (p.CaptionAbove) {
                EXPECT_LE(p.Caption.Bottom(), p.Field.Top);
            } else {
                EXPECT_LE(p.Caption.Right() + m.Gap, p.Field.Left);
            }
        }
        EXPECT_GE(p.Field.Left, m.Margin);
        EXPECT_LE(p.Field.Right(), m.Width - m.Margin);
        EXPECT_EQ(p.Field.Height, rows[i].FieldHeight);
        if (rows[i].MessageHeight > 0) {
            EXPECT_LE(p.Message.Right(), m.Width - m.Margin);
            const bool beside = p.Message.Left >= p.Field.Right() + m.Gap && p.Message.Top < p.Field.Bottom();
            const bool below = p.Message.Top >= p.Field.Bottom();
            EXPECT_TRUE(beside || below) << "the message covers its field";
        }
        const int top = std::min({p.Caption.Height ? p.Caption.Top : p.Field.Top, p.Field.Top,
                                  p.Message.Height ? p.Message.Top : p.Field.Top});
        EXPECT_GE(top, previousBottom) << "rows overlap";
        previousBottom = std::max({p.Caption.Bottom(), p.Field.Bottom(), p.Message.Bottom()});
    }
    EXPECT_GE(layout.Height, previousBottom + m.Margin);
}

TEST(FieldRows, TheFieldColumnStartsAfterTheWidestCaption)
{
    // Captions as the Options window's requests measure at 96 and 120 DPI.
    for (const int scale : {100, 125}) {
        const auto s = [scale](int px) { return px * scale / 100; };
        const std::vector<TFieldRow> rows = {Row(s(163), 0),     Row(s(131), 0),        Row(s(134), s(80)),
                                             Row(s(166), s(80)), Row(0, s(220), s(17)), Row(s(158), s(80))};
        const TRowMetrics m = Metrics(s(520));
        const TRowLayout layout = LayOutRows(rows, m);
        SCOPED_TRACE(scale);
        ExpectSound(rows, m, layout);
        EXPECT_EQ(layout.FieldLeft, m.Margin + s(166) + m.Gap);
        for (const TRowPlaces& p : layout.Rows) EXPECT_FALSE(p.CaptionAbove);
        // The full-width fields reach the right margin; the number fields
        // keep their width; the check box starts at the margin.
        EXPECT_EQ(layout.Rows[0].Field.Right(), m.Width - m.Margin);
        EXPECT_EQ(layout.Rows[2].Field.Width, s(80));
        EXPECT_EQ(layout.Rows[4].Field.Left, m.Margin);
    }
}

TEST(FieldRows, ACaptionTooWideForThePageGoesAboveItsField)
{
    const std::vector<TFieldRow> rows = {Row(60, 0), Row(400, 0), Row(90, 80)};
    const TRowMetrics m = Metrics(400);
    const TRowLayout layout = LayOutRows(rows, m);
    ExpectSound(rows, m, layout);
    EXPECT_TRUE(layout.Rows[1].CaptionAbove);
    EXPECT_EQ(layout.Rows[1].Field.Left, m.Margin);
    EXPECT_FALSE(layout.Rows[0].CaptionAbove);
    EXPECT_FALSE(layout.Rows[2].CaptionAbove);
    // The column follows the captions that stay beside their fields.
    EXPECT_EQ(layout.FieldLeft, m.Margin + 90 + m.Gap);
    // A page this wide would hold it beside its field.
    EXPECT_EQ(layout.NeededWidth, m.Margin + 400 + m.Gap + m.MinFieldWidth + m.Margin);
    const TRowLayout wide = LayOutRows(rows, Metrics(layout.NeededWidth));
    EXPECT_FALSE(wide.Rows[1].CaptionAbove);
    ExpectSound(rows, Metrics(layout.NeededWidth), wide);
}

TEST(FieldRows, AMessageGoesBesideANarrowFieldAndBelowAWideOne)
{
    const std::vector<TFieldRow> rows = {Row(100, 80), Row(100, 0, 21, 26), Row(100, 80, 72)};
    const TRowMetrics m = Metrics(480);
    const TRowLayout layout = LayOutRows(rows, m);
    ExpectSound(rows, m, layout);
    EXPECT_EQ(layout.Rows[0].Message.Left, layout.Rows[0].Field.Right() + m.Gap);
    EXPECT_EQ(layout.Rows[0].Message.Right(), m.Width - m.Margin);
    EXPECT_GE(layout.Rows[1].Message.Top, layout.Rows[1].Field.Bottom());
    EXPECT_EQ(layout.Rows[1].Message.Height, 26);
    // A caption beside a tall field stands on its first line.
    EXPECT_EQ(layout.Rows[2].Caption.Top, layout.Rows[2].Field.Top + (21 - 13) / 2);
}

TEST(FieldRows, AFixedFieldWiderThanThePageIsCutToIt)
{
    const std::vector<TFieldRow> rows = {Row(50, 1000), Row(0, 1000, 17, 0)};
    const TRowMetrics m = Metrics(300);
    const TRowLayout layout = LayOutRows(rows, m);
    ExpectSound(rows, m, layout);
    EXPECT_EQ(layout.Rows[0].Field.Right(), 300 - m.Margin);
    EXPECT_EQ(layout.Rows[1].Field.Width, 300 - 2 * m.Margin);
}

TEST(FieldRows, NoRowsGiveAnEmptyPage)
{
    const TRowLayout layout = LayOutRows({}, Metrics(300));
    EXPECT_TRUE(layout.Rows.empty());
    EXPECT_EQ(layout.Height, 16);
}

} // namespace
