#include "components/forms/combo_box_win.h"

#include "components/forms/edit_win.h"

TComboBox::TComboBox(TComponent* owner, TWinControl* parent, TComboBoxStyle style)
    : TControl(owner, parent), style_(style)
{
    StoreBounds(0, 0, 145, 21);
    const DWORD kind = style == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL;
    CreateHandle("COMBOBOX", "", kind | WS_VSCROLL | WS_TABSTOP, 0);
    if (Handle()) {
        // The window rectangle of a drop-down box is that of the closed box.
        ApplyBounds();
    }
}

void TComboBox::ApplyBounds()
{
    if (!Handle()) return;
    // The window's height of a drop-down box includes its list.
    int itemHeight = static_cast<int>(SendMessageA(Handle(), CB_GETITEMHEIGHT, 0, 0));
    if (itemHeight <= 0) itemHeight = 16;
    int listHeight = itemHeight * (dropDownCount_ > 0 ? dropDownCount_ : 1) + 2;
    SetWindowPos(Handle(), nullptr, Left(), Top(), Width(), Height() + listHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The closed box keeps the height its font gives it.
    RECT rc{};
    if (GetWindowRect(Handle(), &rc) && rc.bottom - rc.top != Height())
        StoreBounds(Left(), Top(), Width(), rc.bottom - rc.top);
}

std::string TComboBox::Text() const
{
    return WindowText(Handle());
}

void TComboBox::SetText(const std::string& value)
{
    if (!Handle()) return;
    // The entry of exactly this text (the system's search ignores case and
    // finds no empty entry) becomes the picked one.
    int index = -1;
    for (int i = 0, n = items_.Count(); i < n && index < 0; ++i)
        if (items_.Strings(i) == value) index = i;
    SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (style_ == csDropDown) SetWindowTextA(Handle(), value.c_str());
}

int TComboBox::ItemIndex() const
{
    if (!Handle()) return -1;
    return static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int value)
{
    if (Handle()) SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TComboBox::SetDropDownCount(int value)
{
    dropDownCount_ = value;
    ApplyBounds();
}

void TComboBox::WMCommand(WORD code, WORD)
{
    if (code == CBN_SELCHANGE) {
        // The edit part takes the entry's text only after this notification;
        // the handler is to see it already.
        int index = ItemIndex();
        if (index >= 0 && style_ == csDropDown) SetWindowTextA(Handle(), items_.Strings(index).c_str());
        if (OnChange) OnChange(this);
    } else if (code == CBN_EDITCHANGE) {
        if (OnChange) OnChange(this);
    }
}

int TComboBox::ItemList::Count() const
{
    if (!box_.Handle()) return 0;
    return static_cast<int>(SendMessageA(box_.Handle(), CB_GETCOUNT, 0, 0));
}

std::string TComboBox::ItemList::Strings(int index) const
{
    if (!box_.Handle() || index < 0 || index >= Count()) return std::string();
    LRESULT length = SendMessageA(box_.Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT copied = SendMessageA(box_.Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index),
                                  reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

int TComboBox::ItemList::Add(const std::string& text)
{
    if (!box_.Handle()) return -1;
    return static_cast<int>(
        SendMessageA(box_.Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void TComboBox::ItemList::Clear()
{
    if (box_.Handle()) SendMessageA(box_.Handle(), CB_RESETCONTENT, 0, 0);
}
