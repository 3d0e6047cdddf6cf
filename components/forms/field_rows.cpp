/*
 * Turns measured sizes into rectangles by arithmetic alone, keeping no state between calls. It
 * goes over the rows three times: first to find the caption column, then to work out the page
 * width the rows need, and last to place them from top to bottom, y carrying the top of the next
 * row.
 */
#include "components/forms/field_rows.h"

#include <algorithm>

namespace {

// The column for captions no wider than limit.
int CaptionColumn(const std::vector<TFieldRow>& rows, int limit)
{
    int widest = 0;
    for (const TFieldRow& row : rows)
        if (row.CaptionWidth <= limit) widest = std::max(widest, row.CaptionWidth);
    return widest;
}

} // namespace

TRowLayout LayOutRows(const std::vector<TFieldRow>& rows, const TRowMetrics& m)
{
    TRowLayout layout;
    const int right = m.Width - m.Margin;
    // The widest caption that still leaves a field its least width beside it.
    const int limit = std::max(0, right - m.Margin - m.Gap - m.MinFieldWidth);
    // With Width 300, Margin 10, Gap 8 and MinFieldWidth 100, right is 290 and limit is 172.
    // Captions of 60 and 120 then give a column of 120 and a FieldLeft of 138, while one of 200 is
    // left out and goes above its field.
    const int column = CaptionColumn(rows, limit);
    layout.FieldLeft = m.Margin + (column > 0 ? column + m.Gap : 0);

    int needed = 0;
    for (const TFieldRow& row : rows) {
        // A caption too wide for this page counts too: 200 wide, it asks for 10 + 200 + 8 + 100 +
        // 10 = 328, the width at which limit reaches 200.
        int left = row.CaptionWidth > 0 ? m.Margin + row.CaptionWidth + m.Gap : m.Margin;
        if (row.InColumn) left = layout.FieldLeft;
        needed = std::max(needed, left + std::max(row.FieldWidth, m.MinFieldWidth) + m.Margin);
    }
    layout.NeededWidth = needed;

    int y = m.Margin;
    for (const TFieldRow& row : rows) {
        TRowPlaces p;
        const bool hasCaption = row.CaptionWidth > 0;
        p.CaptionAbove = hasCaption && row.CaptionWidth > limit;
        if (p.CaptionAbove) {
            p.Caption = {m.Margin, y, row.CaptionWidth, row.CaptionHeight};
            y += row.CaptionHeight + m.RowGap / 2;
        }
        const bool inColumn = (hasCaption && !p.CaptionAbove) || (!hasCaption && row.InColumn);
        const int fieldLeft = inColumn ? layout.FieldLeft : m.Margin;
        const int room = std::max(0, right - fieldLeft);
        const int fieldWidth = row.FieldWidth > 0 ? std::min(row.FieldWidth, room) : room;
        p.Field = {fieldLeft, y, fieldWidth, row.FieldHeight};
        if (hasCaption && !p.CaptionAbove) {
            const int line = std::min(row.FieldHeight, m.LineHeight);
            // Centred on the first line, not on the whole of a tall field: a caption 13 high on a
            // line of 21 starts 4 below y.
            p.Caption = {m.Margin, y + std::max(0, (line - row.CaptionHeight) / 2), row.CaptionWidth,
                         row.CaptionHeight};
        }
        int bottom = std::max(p.Field.Bottom(), p.Caption.Bottom());
        if (row.MessageHeight > 0) {
            const int besideLeft = p.Field.Right() + m.Gap;
            // A field without a width of its own ends at right, which leaves nothing beside it, so
            // its message goes below.
            if (right - besideLeft >= m.MinMessageWidth) {
                const int line = std::min(row.FieldHeight, m.LineHeight);
                p.Message = {besideLeft, y + std::max(0, (line - row.MessageHeight) / 2), right - besideLeft,
                             row.MessageHeight};
            } else {
                p.Message = {fieldLeft, p.Field.Bottom() + 1, room, row.MessageHeight};
            }
            bottom = std::max(bottom, p.Message.Bottom());
        }
        layout.Rows.push_back(p);
        y = bottom + m.RowGap;
    }
    // The gap added after the last row is taken off again; without rows there is none, and the
    // height is two margins.
    layout.Height = (rows.empty() ? y : y - m.RowGap) + m.Margin;
    return layout;
}
