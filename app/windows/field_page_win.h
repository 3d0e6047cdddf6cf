#pragma once
// A page of settings fields: rows of a caption and its field, each field
// with a message label for what is wrong with its value, laid out by the
// one rule of components/forms/field_rows.h with captions measured in
// their font. A page adds its rows in reading order (which is the tab
// order); the window sizes the page and calls LayOut.
//
// Sizes are the screen's pixels: the page scales its margins and field
// sizes (given at 96 pixels per inch) by the screen's resolution itself,
// so its window is not scaled again (TForm::Scaled off).
//
// Windows only; main thread.

#include <string>
#include <vector>

#include "components/forms/button_win.h"
#include "components/forms/combo_box_win.h"
#include "components/forms/control_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/field_rows.h"
#include "components/forms/label_win.h"

// How wide a field is.
struct TFieldSize {
    // As wide as the page allows.
    static TFieldSize Full(int lines = 1) { return {0, nullptr, lines}; }
    // Wide enough for this text (the largest value of a number field).
    static TFieldSize ForText(const char* sample) { return {0, sample, 1}; }
    // This wide at 96 pixels per inch.
    static TFieldSize Pixels(int width) { return {width, nullptr, 1}; }

    int Width = 0;
    const char* Sample = nullptr;
    int Lines = 1;
};

class TFieldPage {
public:
    // Rows made in parent (a page of the tab control, or the window).
    TFieldPage(TComponent* owner, TWinControl* parent);

    TWinControl* Parent() const { return parent_; }
    // The screen's pixels for pixels at 96 pixels per inch.
    int Scaled(int pixels) const;
    // A one-line field's height.
    int LineHeight() const;

    // A row of a one-line edit, a multi-line edit (Lines of size), a combo
    // box with these entries, or a check box (its caption is the row's);
    // caption marks its access key with '&'. The caption, the field and
    // the message label are made in this order. captionOut and messageOut
    // may be null; messageLines is the message's height in lines (0: none).
    TEdit* AddEdit(const std::string& caption, TFieldSize size, TLabel** captionOut, TLabel** messageOut,
                   int messageLines = 1);
    TComboBox* AddCombo(const std::string& caption, const std::vector<std::string>& items, TFieldSize size,
                        TLabel** captionOut, TLabel** messageOut);
    TCheckBox* AddCheckBox(const std::string& caption, TLabel** messageOut);
    // A row of a field made by the caller in Parent() right after
    // AddCaption (so that the caption's access key reaches it). hint: a
    // second line under the caption (nullptr: none).
    TLabel* AddCaption(const std::string& caption, TLabel** hintOut = nullptr, const char* hint = nullptr);
    // The field beside the last caption (or, with no caption since the
    // last row, a row of its own in the field column); its message label
    // is made here and returned.
    TLabel* AddField(TControl* field, TFieldSize size, int messageLines = 1);
    // A row without caption at the margin, for a field made by the caller.
    TLabel* AddWideField(TControl* field, TFieldSize size, int messageLines = 1);

    // The narrowest width that keeps every caption beside its field.
    int NeededWidth() const;
    // Places the rows for a page this wide, from top down; returns the
    // height they take (with the margins).
    int LayOut(int width, int top = 0);

    // The field of a row, its caption and message (nullptr for none).
    struct TRow {
        TLabel* Caption = nullptr;
        TLabel* Hint = nullptr;
        TControl* Field = nullptr;
        TLabel* Message = nullptr;
        TFieldRow Sizes;
        bool InColumn = false;
    };
    const std::vector<TRow>& Rows() const { return rows_; }
    // The message label of field's row (nullptr when none).
    TLabel* MessageOf(const TControl* field) const;
    // The first field that takes the focus (enabled), nullptr when none.
    TControl* FirstField() const;
    // The first field whose message is shown (a value that is not good).
    TControl* FirstFieldWithMessage() const;

private:
    TRowMetrics Metrics(int width) const;
    int FieldWidth(const TControl& field, TFieldSize size, bool combo) const;
    TLabel* Row(TControl* field, TFieldSize size, int messageLines, bool wide, bool combo);

    TComponent* owner_;
    TWinControl* parent_;
    int dpi_;
    TLabel* caption_ = nullptr;
    TLabel* hint_ = nullptr;
    std::vector<TRow> rows_;
};
