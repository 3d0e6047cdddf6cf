/*
 * Builds a page as a list of rows and places their controls. The Add methods create the controls,
 * measure them with the texts they hold at that moment and append a row; AddCaption only leaves
 * its labels pending for the row that follows. NeededWidth and LayOut hand the stored sizes to
 * LayOutRows, which does the arithmetic, and LayOut then moves the controls. All rows must
 * therefore be added before the page is measured or laid out.
 */
#include "app/windows/field_page_win.h"

#include <windows.h>

#include <algorithm>

#include "app/windows/form_builders_win.h"

namespace {

// At 96 pixels per inch.
constexpr int kMargin = 8;
constexpr int kGap = 8;
constexpr int kRowGap = 4;
constexpr int kMinFieldWidth = 160;
constexpr int kMinMessageWidth = 150;
constexpr int kCheckBoxHeight = 17;

} // namespace

// The resolution is read once, so every size of the page is scaled by the same factor.
TFieldPage::TFieldPage(TComponent* owner, TWinControl* parent)
    : owner_(owner), parent_(parent), dpi_(ScreenPixelsPerInch())
{
}

int TFieldPage::Scaled(int pixels) const
{
    // MulDiv rounds to the nearest pixel: 8 stays 8 at 96 pixels per inch and becomes 10 at 120.
    return MulDiv(pixels, dpi_, 96);
}

int TFieldPage::LineHeight() const
{
    // The system's edit is as high as its text and frame; never lower than
    // the scaled height of the design.
    return std::max(Scaled(kEditHeight), static_cast<int>(TextExtent("").cy) + Scaled(8));
}

TLabel* TFieldPage::AddCaption(const std::string& caption, TLabel** hintOut, const char* hint)
{
    caption_ = new TLabel(owner_, parent_);
    caption_->SetShowAccelChar(true);
    caption_->SetCaption(caption);
    // Cleared first, so that a caption without a hint does not keep an earlier one and hintOut
    // receives null.
    hint_ = nullptr;
    if (hint) {
        hint_ = new TLabel(owner_, parent_);
        hint_->SetCaption(hint);
    }
    if (hintOut) *hintOut = hint_;
    return caption_;
}

// Takes the caption left by AddCaption, if one is pending; messageLines of 0 gives a row without a
// message label, and the result is then null.
TLabel* TFieldPage::AddField(TControl* field, TFieldSize size, int messageLines)
{
    return Row(field, size, messageLines, false, false);
}

TLabel* TFieldPage::AddWideField(TControl* field, TFieldSize size, int messageLines)
{
    caption_ = nullptr;
    hint_ = nullptr;
    return Row(field, size, messageLines, true, false);
}

TEdit* TFieldPage::AddEdit(const std::string& caption, TFieldSize size, TLabel** captionOut,
                           TLabel** messageOut, int messageLines)
{
    TLabel* label = AddCaption(caption);
    if (captionOut) *captionOut = label;
    auto* edit = new TEdit(owner_, parent_, size.Lines > 1);
    TLabel* message = Row(edit, size, messageLines, false, false);
    if (messageOut) *messageOut = message;
    return edit;
}

TComboBox* TFieldPage::AddCombo(const std::string& caption, const std::vector<std::string>& items,
                                TFieldSize size, TLabel** captionOut, TLabel** messageOut)
{
    TLabel* label = AddCaption(caption);
    if (captionOut) *captionOut = label;
    auto* box = new TComboBox(owner_, parent_);
    for (const std::string& item : items) box->Items().Add(item);
    TLabel* message = Row(box, size, 1, false, true);
    if (messageOut) *messageOut = message;
    return box;
}

TCheckBox* TFieldPage::AddCheckBox(const std::string& caption, TLabel** messageOut)
{
    // A check box carries its own caption, so a pending one is dropped rather than passed to the
    // next row.
    caption_ = nullptr;
    hint_ = nullptr;
    auto* box = new TCheckBox(owner_, parent_);
    box->SetCaption(caption);
    // The box, a gap and its caption.
    const int width = GetSystemMetrics(SM_CXMENUCHECK) + Scaled(8) + CaptionExtent(caption, true).cx;
    TRow row;
    row.Field = box;
    row.Sizes.FieldWidth = width;
    row.Sizes.FieldHeight =
        std::max(Scaled(kCheckBoxHeight), static_cast<int>(TextExtent("").cy) + Scaled(4));
    row.Message = MakeMessageLabel(owner_, parent_, 0, 0, 0, 0);
    row.Sizes.MessageHeight = TextExtent("").cy;
    rows_.push_back(row);
    if (messageOut) *messageOut = row.Message;
    return box;
}

// A fixed width wins over a sample text; 0 means that the size gives neither. A width of 80
// becomes 100 at 120 pixels per inch.
int TFieldPage::FieldWidth(const TControl& field, TFieldSize size, bool combo) const
{
    if (size.Width > 0) return Scaled(size.Width);
    if (!size.Sample) return 0;
    const int text = TextExtent(size.Sample).cx;
    // The drop-down button is as wide as a vertical scroll bar.
    if (combo) return text + GetSystemMetrics(SM_CXVSCROLL) + Scaled(16);
    // The edit's frame and inner margins, as the field has them: its width
    // less the width of its text rectangle.
    int frame = Scaled(12);
    // The estimate above stands while the field has no window, no width or an empty text
    // rectangle. A field 100 wide whose text runs from 4 to 94 has a frame of 10.
    RECT inner{};
    if (field.Handle() && field.Width() > 0 &&
        SendMessageA(field.Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inner)) &&
        inner.right > inner.left)
        frame = field.Width() - (inner.right - inner.left);
    return text + frame + Scaled(4);
}

TLabel* TFieldPage::Row(TControl* field, TFieldSize size, int messageLines, bool wide, bool combo)
{
    TRow row;
    row.Caption = wide ? nullptr : caption_;
    row.Hint = wide ? nullptr : hint_;
    row.Field = field;
    // The first field after AddCaption uses the caption up, so a second AddField finds none and
    // its row is marked as standing in the field column. A wide row has neither caption nor mark.
    row.InColumn = !wide && !caption_;
    if (row.Caption) {
        SIZE extent = CaptionExtent(row.Caption->Caption(), true);
        if (row.Hint) {
            const SIZE hint = CaptionExtent(row.Hint->Caption(), false);
            // The hint goes under the caption: the wider of the two counts, and the heights add
            // up.
            extent.cx = std::max(extent.cx, hint.cx);
            extent.cy += hint.cy;
        }
        row.Sizes.CaptionWidth = extent.cx;
        row.Sizes.CaptionHeight = extent.cy;
    }
    row.Sizes.InColumn = row.InColumn;
    row.Sizes.FieldWidth = FieldWidth(*field, size, combo);
    const int line = TextExtent("").cy;
    // Three lines of 13 pixels at 96 pixels per inch give 39 + 8 = 47.
    row.Sizes.FieldHeight = size.Lines > 1 ? line * size.Lines + Scaled(8) : LineHeight();
    if (messageLines > 0) {
        row.Message = MakeMessageLabel(owner_, parent_, 0, 0, 0, 0);
        row.Sizes.MessageHeight = line * messageLines;
    }
    rows_.push_back(row);
    // The pending labels belong to this row now; left set, the next row would claim them too.
    caption_ = nullptr;
    hint_ = nullptr;
    return row.Message;
}

TRowMetrics TFieldPage::Metrics(int width) const
{
    TRowMetrics m;
    m.Width = width;
    m.Margin = Scaled(kMargin);
    m.Gap = Scaled(kGap);
    m.RowGap = Scaled(kRowGap);
    m.LineHeight = LineHeight();
    m.MinFieldWidth = Scaled(kMinFieldWidth);
    m.MinMessageWidth = Scaled(kMinMessageWidth);
    return m;
}

int TFieldPage::NeededWidth() const
{
    std::vector<TFieldRow> sizes;
    for (const TRow& row : rows_) sizes.push_back(row.Sizes);
    // A trial layout at width 0, of which only the needed width is used; no control moves.
    return LayOutRows(sizes, Metrics(0)).NeededWidth;
}

int TFieldPage::LayOut(int width, int top)
{
    std::vector<TFieldRow> sizes;
    for (const TRow& row : rows_) sizes.push_back(row.Sizes);
    const TRowLayout layout = LayOutRows(sizes, Metrics(width));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TRow& row = rows_[i];
        TRowPlaces p = layout.Rows[i];
        // LayOutRows counts from the top of the rows, so top is added here to set them lower in
        // their parent, as for rows below a tab control.
        for (TPlace* place : {&p.Caption, &p.Field, &p.Message}) place->Top += top;
        if (row.Caption) {
            // The row's caption height includes the hint, so the caption's own height is measured
            // again to find where the hint starts.
            const int captionHeight = CaptionExtent(row.Caption->Caption(), true).cy;
            row.Caption->SetBounds(p.Caption.Left, p.Caption.Top, row.Caption->Width(), captionHeight);
            if (row.Hint)
                row.Hint->SetBounds(p.Caption.Left, p.Caption.Top + captionHeight, row.Hint->Width(),
                                    row.Hint->Height());
        }
        row.Field->SetBounds(p.Field.Left, p.Field.Top, p.Field.Width, p.Field.Height);
        if (row.Message)
            row.Message->SetBounds(p.Message.Left, p.Message.Top, p.Message.Width, p.Message.Height);
    }
    // The height is that of the rows alone, without top; the caller adds it to its own position.
    return layout.Height;
}

// Null means either that the field is not on this page or that its row has no message.
TLabel* TFieldPage::MessageOf(const TControl* field) const
{
    for (const TRow& row : rows_)
        if (row.Field == field) return row.Message;
    return nullptr;
}

TControl* TFieldPage::FirstField() const
{
    // A disabled field cannot take the focus, so it is passed over; null when no field is enabled.
    for (const TRow& row : rows_)
        if (row.Field->Enabled()) return row.Field;
    return nullptr;
}

TControl* TFieldPage::FirstFieldWithMessage() const
{
    // A label that is visible but empty reports nothing, so both are tested. Rows are searched in
    // the order they were added.
    for (const TRow& row : rows_)
        if (row.Message && row.Message->Visible() && !row.Message->Caption().empty()) return row.Field;
    return nullptr;
}
