#pragma once
// The layout of a page of settings: rows of a caption and its field, each
// field with the place of its message (what is wrong with its value, or
// the administrator's note). Widths in, rectangles out, in the pixels of
// the screen: the caller measures each caption with its font and gives the
// sizes of fields and lines at the screen's resolution.
//
// The rules, as a settings dialog lays out its fields:
//  - the field column starts after the widest caption and a gap, so that
//    no caption runs into its field; a caption too wide for that (the page
//    would leave its fields less than MinFieldWidth) goes above its field,
//    and the column is taken from the others;
//  - a row without caption (a check box) starts at the margin, or in the
//    field column when it belongs to the field above;
//  - a field of no width of its own reaches the page's right margin; one
//    with a width keeps it when there is room (never wider than the room);
//  - a field's message goes beside it when at least MinMessageWidth is left
//    on its right, otherwise below it;
//  - a caption stands on its field's first text line.
//
// Portable: no system header.

#include <vector>

struct TPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
};

struct TFieldRow {
    // The caption's measured size; 0 wide: the row has none.
    int CaptionWidth = 0;
    int CaptionHeight = 0;
    // The field's size; Width 0: as wide as the page allows.
    int FieldWidth = 0;
    int FieldHeight = 0;
    // The message's height (its lines); 0: the row has no message.
    int MessageHeight = 0;
    // A row without caption whose field stands in the field column (a
    // button that belongs to the field above); otherwise such a row starts
    // at the margin.
    bool InColumn = false;
};

struct TRowMetrics {
    // The page's width; the rows keep Margin from its edges.
    int Width = 0;
    int Margin = 0;
    // Between a caption and the field column, and between a field and its
    // message beside it.
    int Gap = 0;
    // Between two rows.
    int RowGap = 0;
    // A one-line field's height: a caption beside a field stands on the
    // middle of its first line.
    int LineHeight = 0;
    int MinFieldWidth = 0;
    int MinMessageWidth = 0;
};

struct TRowPlaces {
    TPlace Caption;
    TPlace Field;
    TPlace Message;
    bool CaptionAbove = false;
};

struct TRowLayout {
    std::vector<TRowPlaces> Rows;
    // Where the field column starts.
    int FieldLeft = 0;
    // The bottom of the last row, with the margin below it.
    int Height = 0;
    // The narrowest page width that holds every caption beside its field
    // with a field of MinFieldWidth (the fixed widths are kept, if wider).
    int NeededWidth = 0;
};

TRowLayout LayOutRows(const std::vector<TFieldRow>& rows, const TRowMetrics& metrics);
