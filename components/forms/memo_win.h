#pragma once
// A multi-line, read-only text view with a vertical scroll bar: the log
// view. Lines().Add appends a line at the end and scrolls to it.
//
// The memo keeps at most MaxTextLength() characters: when a new line would
// pass the limit, the oldest whole lines are dropped, down to three quarters
// of the limit, so a long run cannot grow it without bound and the cost of
// dropping is spread over many lines. A single line longer than the limit
// keeps its last MaxTextLength() characters. Lines are the lines added, not
// the rows the view wraps them into; a text with line breaks (CR LF, LF or
// CR) adds one line per piece.

#include <deque>
#include <string>

#include "components/forms/control_win.h"

class TMemo : public TControl {
public:
    static constexpr int kDefaultMaxTextLength = 64 * 1024;

    TMemo(TComponent* owner, TWinControl* parent);
    const char* ClassName() const override { return "TMemo"; }

    TStrings& Lines() { return lines_; }
    const TStrings& Lines() const { return lines_; }

    // The whole text; lines are separated by CR LF, the last has none.
    std::string Text() const;

    int MaxTextLength() const { return maxTextLength_; }
    // At least 1; takes effect with the next line added.
    void SetMaxTextLength(int value);
    // At most this many characters of a line are shown (0, the default: no
    // limit): the rest of a longer line is left out, and the line ends in
    // " ... (n more characters)". The control lays out a long line slowly
    // (under Wine, a wrapped line of 16,000 characters takes seconds). Takes
    // effect with the next line added.
    int MaxLineLength() const { return maxLineLength_; }
    void SetMaxLineLength(int value);

protected:
    bool CtlColor(HDC dc, HBRUSH& brush) override;

private:
    class LineList final : public TStrings {
    public:
        explicit LineList(TMemo& memo) : memo_(memo) {}
        int Count() const override;
        std::string Strings(int index) const override;
        int Add(const std::string& text) override;
        void Clear() override;

    private:
        TMemo& memo_;
    };

    void AddLine(std::string line);
    // Removes the oldest lines until the text and extra more characters fit
    // into the limit.
    void MakeRoom(size_t extra);

    std::deque<std::string> shown_; // the lines, oldest first
    size_t textLength_ = 0;         // characters in the control, separators included
    LineList lines_{*this};
    int maxTextLength_ = kDefaultMaxTextLength;
    int maxLineLength_ = 0;
};
