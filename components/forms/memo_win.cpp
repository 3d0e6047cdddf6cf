/*
 * Keeps a read-only EDIT window and a deque of its lines in step. LineList::Add cuts a text into
 * pieces and hands them to AddLine, which shortens the piece, has MakeRoom drop old lines and then
 * appends at the end of the window. The selections used for appending and deleting are computed
 * from shown_ and textLength_ and not read back, so both must match the window's text to the
 * character.
 */
#include "components/forms/memo_win.h"

#include <algorithm>

#include "components/forms/edit_win.h"

TMemo::TMemo(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    StoreBounds(0, 0, 185, 89);
    CreateHandle("EDIT", "",
                 ES_LEFT | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_VSCROLL |
                     WS_TABSTOP,
                 WS_EX_CLIENTEDGE);
    // The control's own limit (about 32 KiB by default) must not cut lines
    // off before the memo's.
    if (Handle()) SendMessageA(Handle(), EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
}

std::string TMemo::Text() const
{
    return WindowText(Handle());
}

void TMemo::SetMaxTextLength(int value)
{
    maxTextLength_ = std::max(1, value);
}

bool TMemo::CtlColor(HDC dc, HBRUSH& brush)
{
    // Read-only edits paint grey by default; a log view reads better white.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    brush = GetSysColorBrush(COLOR_WINDOW);
    return true;
}

void TMemo::MakeRoom(size_t extra)
{
    const size_t limit = static_cast<size_t>(maxTextLength_);
    if (textLength_ + extra <= limit) return;
    // A limit of 1000 gives a target of 750. An extra above the target empties the memo, since no
    // number of dropped lines can satisfy the loop.
    const size_t target = limit - limit / 4;
    size_t removeChars = 0;
    size_t remaining = textLength_;
    size_t removeLines = 0;
    while (removeLines < shown_.size() && remaining + extra > target) {
        // A line's characters and the line break that follows it.
        size_t chars = shown_[removeLines].size() + 2;
        removeChars += chars;
        // The newest line has no break after it, so its two extra characters can exceed what
        // remains; an unsigned subtraction would wrap round.
        remaining = remaining > chars ? remaining - chars : 0;
        ++removeLines;
    }
    if (removeLines == shown_.size()) {
        shown_.clear();
        textLength_ = 0;
        SetWindowTextA(Handle(), "");
        return;
    }
    shown_.erase(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(removeLines));
    // Selecting the oldest characters and replacing them with nothing deletes them. The read-only
    // style stops the user's typing, not this message.
    SendMessageA(Handle(), EM_SETSEL, 0, static_cast<LPARAM>(removeChars));
    SendMessageA(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
    textLength_ -= removeChars;
}

int TMemo::LineList::Count() const
{
    return static_cast<int>(memo_.shown_.size());
}

std::string TMemo::LineList::Strings(int index) const
{
    if (index < 0 || index >= Count()) return std::string();
    return memo_.shown_[static_cast<size_t>(index)];
}

int TMemo::LineList::Add(const std::string& text)
{
    if (!memo_.Handle()) return -1;
    // An embedded zero byte would end the text for the control. Line breaks
    // (CR LF, LF or CR) inside the text make several lines.
    std::string rest = text.substr(0, text.find('\0'));
    for (;;) {
        size_t br = rest.find_first_of("\r\n");
        if (br == std::string::npos) break;
        memo_.AddLine(rest.substr(0, br));
        size_t next = br + 1;
        // CR LF counts as one break: in "a\r\nb" the next piece starts at 3, not at an empty line
        // between the two.
        if (rest[br] == '\r' && next < rest.size() && rest[next] == '\n') ++next;
        rest.erase(0, next);
    }
    memo_.AddLine(rest);
    return Count() - 1;
}

void TMemo::SetMaxLineLength(int value)
{
    maxLineLength_ = std::max(0, value);
}

void TMemo::AddLine(std::string line)
{
    HWND wnd = Handle();
    const auto longest = static_cast<size_t>(maxLineLength_);
    if (longest > 0 && line.size() > longest) {
        const size_t more = line.size() - longest;
        line.resize(longest);
        line += " ... (" + std::to_string(more) + " more characters)";
    }
    const size_t limit = static_cast<size_t>(maxTextLength_);
    // Runs after the shortening above, whose suffix may itself pass the limit. From here the line
    // alone fits into an empty memo.
    if (line.size() > limit) line.erase(0, line.size() - limit);

    size_t separator = shown_.empty() ? 0 : 2;
    MakeRoom(separator + line.size());
    // MakeRoom may have emptied the memo; the separator counted before would then put a blank row
    // above the line.
    separator = shown_.empty() ? 0 : 2;

    std::string appended = (separator ? "\r\n" : "") + line;
    const auto end = static_cast<WPARAM>(textLength_);
    SendMessageA(wnd, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageA(wnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(appended.c_str()));
    shown_.push_back(std::move(line));
    textLength_ += appended.size();

    const auto newEnd = static_cast<WPARAM>(textLength_);
    SendMessageA(wnd, EM_SETSEL, newEnd, static_cast<LPARAM>(newEnd));
    SendMessageA(wnd, EM_SCROLLCARET, 0, 0);
}

void TMemo::LineList::Clear()
{
    memo_.shown_.clear();
    memo_.textLength_ = 0;
    if (memo_.Handle()) SetWindowTextA(memo_.Handle(), "");
}
