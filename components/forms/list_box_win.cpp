/*
 * Wraps the system's list box. The window itself holds the texts and the selection, and ItemList
 * reaches them by messages through box_, so there is no second copy to keep in step. Without a
 * handle, reads give 0, -1 or an empty string and changes do nothing.
 */
#include "components/forms/list_box_win.h"

TListBox::TListBox(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    StoreBounds(0, 0, 145, 80);
    CreateHandle("LISTBOX", "", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                 WS_EX_CLIENTEDGE);
}

int TListBox::ItemIndex() const
{
    if (!Handle()) return -1;
    const LRESULT index = SendMessageA(Handle(), LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int>(index);
}

void TListBox::SetItemIndex(int value)
{
    // A value of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so OnChange does
    // not run for it.
    if (Handle()) SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TListBox::WMCommand(WORD code, WORD)
{
    if (code == LBN_SELCHANGE && OnChange) OnChange(this);
}

int TListBox::ItemList::Count() const
{
    if (!box_.Handle()) return 0;
    return static_cast<int>(SendMessageA(box_.Handle(), LB_GETCOUNT, 0, 0));
}

std::string TListBox::ItemList::Strings(int index) const
{
    if (!box_.Handle() || index < 0 || index >= Count()) return std::string();
    const LRESULT length = SendMessageA(box_.Handle(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0) return std::string();
    // LB_GETTEXT is told no buffer size, so the room for the text and its null must be there
    // beforehand.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(box_.Handle(), LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

int TListBox::ItemList::Add(const std::string& text)
{
    if (!box_.Handle()) return -1;
    // Without LBS_SORT the item goes to the end, and the result is its index from 0, or negative
    // on failure.
    return static_cast<int>(SendMessageA(box_.Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void TListBox::ItemList::Clear()
{
    if (box_.Handle()) SendMessageA(box_.Handle(), LB_RESETCONTENT, 0, 0);
}
