/*
 * Keeps a combo box in step with a serial port and the system's port list. Enumeration fills
 * ports_, AllItems joins it with the extras into items_, SelectCurrent derives itemIndex_, and
 * FillControl copies both into the control. User actions arrive through the subclassed parent,
 * port changes through MediumEvent. The state is kept without a window too, so binding and
 * SetParentWindow can come in either order.
 */
#include "components/serial/port_box_win.h"

#include <commctrl.h>

#include "components/core/exception_handler.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_port_names.h"
#include "components/serial/serial_port_win.h"

std::vector<std::string> SystemSerialPortNames()
{
    std::vector<std::string> names;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly("HARDWARE\\DEVICEMAP\\SERIALCOMM")) return names;
    for (const std::string& value : reg.GetValueNames()) {
        try {
            names.push_back(reg.ReadString(value));
        } catch (const Exception&) {
            // Not a string: not a port name.
        }
    }
    return names;
}

TPortBox::TPortBox(TComponent* owner, TPortNameSource source) : TComponent(owner), source_(std::move(source))
{
}

TPortBox::~TPortBox()
{
    SetSerialPort(nullptr);
    // The subclass goes before the combo box does, so messages the parent gets during the
    // destruction no longer reach this object.
    Unsubclass();
    if (combo_) DestroyWindow(combo_);
    combo_ = nullptr;
    SendFreeNotifications();
}

void TPortBox::SetParentWindow(HWND parent, int x, int y, int width, int height, int controlId)
{
    // The old parent is released while parent_ still names it. If the creation below fails,
    // parent_ stays null and a later call can try again.
    if (parent != parent_) Unsubclass();
    if (!combo_) {
        combo_ = CreateWindowExA(
            0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, x, y,
            width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
            GetModuleHandleA(nullptr), nullptr);
        if (!combo_) return;
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0));
        if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        SendMessageA(combo_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    } else {
        SetParent(combo_, parent);
        MoveWindow(combo_, x, y, width, height, TRUE);
    }
    if (parent != parent_) {
        parent_ = parent;
        // The object's address is the subclass id, so several boxes can share one parent and each
        // removes only its own entry.
        SetWindowSubclass(parent_, ParentProc, reinterpret_cast<UINT_PTR>(this),
                          reinterpret_cast<DWORD_PTR>(this));
    }
    FillControl();
}

void TPortBox::Unsubclass()
{
    if (parent_) RemoveWindowSubclass(parent_, ParentProc, reinterpret_cast<UINT_PTR>(this));
    parent_ = nullptr;
}

LRESULT CALLBACK TPortBox::ParentProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data)
{
    auto* self = reinterpret_cast<TPortBox*>(data);
    if (msg == WM_COMMAND && self->combo_ && reinterpret_cast<HWND>(lp) == self->combo_ &&
        HIWORD(wp) == CBN_SELCHANGE) {
        // An exception must not leave a window procedure through the system's message dispatch, so
        // it is reported here.
        try {
            self->Choose(static_cast<int>(SendMessageA(self->combo_, CB_GETCURSEL, 0, 0)));
        } catch (...) {
            HandleCurrentException();
        }
    } else if (msg == WM_COMMAND && self->combo_ && reinterpret_cast<HWND>(lp) == self->combo_ &&
               HIWORD(wp) == CBN_DROPDOWN) {
        // The list opens: what it shows is the system's list of now.
        try {
            self->Refresh();
        } catch (...) {
            HandleCurrentException();
        }
    } else if (msg == WM_NCDESTROY) {
        // The parent goes, and the combo box with it.
        self->Unsubclass();
        // Children are destroyed before their parent's WM_NCDESTROY, so this handle is already
        // dead. Clearing it keeps the destructor from destroying it again.
        self->combo_ = nullptr;
    }
    return DefSubclassProc(wnd, msg, wp, lp);
}

void TPortBox::SetSerialPort(TSerialPort* value)
{
    if (value == serialPort_) return;
    if (serialPort_) serialPort_->UnregisterMediumEvent(this);
    serialPort_ = value;
    if (value) {
        value->FreeNotification(this);
        value->RegisterMediumEvent(this);
        Enumerate();
    }
    ShowPorts();
}

void TPortBox::Enumerate()
{
    ports_ = source_ ? SortComPortNames(source_()) : std::vector<std::string>();
}

void TPortBox::Refill()
{
    // A list that has entries is reused, so a mere change of port number doesn't read the system's
    // list again.
    if (serialPort_ && ports_.empty()) Enumerate();
    ShowPorts();
}

void TPortBox::Refresh()
{
    if (!serialPort_) return;
    // Both old values are needed for the comparison: if COM2 appears between COM1 and a selected
    // COM3, the index moves from 1 to 2 and the control is refilled.
    const std::vector<std::string> before = items_;
    const int selected = itemIndex_;
    Enumerate();
    items_ = AllItems();
    SelectCurrent();
    if (items_ != before || itemIndex_ != selected) FillControl();
}

std::vector<std::string> TPortBox::AllItems() const
{
    std::vector<std::string> items = ports_;
    items.insert(items.end(), extras_.begin(), extras_.end());
    return items;
}

void TPortBox::SetExtras(std::vector<std::string> items, int selected)
{
    extras_ = std::move(items);
    // An index outside the extras counts as no choice: with two extras, 2 becomes -1.
    extraSelected_ = selected >= 0 && selected < static_cast<int>(extras_.size()) ? selected : -1;
    ShowPorts();
}

void TPortBox::ShowPorts()
{
    items_ = AllItems();
    SelectCurrent();
    FillControl();
}

void TPortBox::SelectCurrent()
{
    itemIndex_ = -1;
    if (extraSelected_ >= 0) {
        // Extras come after the ports: with three ports, extra 1 is item 4. It takes precedence
        // over the bound port.
        itemIndex_ = static_cast<int>(ports_.size()) + extraSelected_;
        return;
    }
    if (!serialPort_) return;
    const std::string current = serialPort_->PortName();
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == current) {
            itemIndex_ = static_cast<int>(i);
            break;
        }
    }
}

void TPortBox::FillControl()
{
    if (!combo_) return;
    SendMessageA(combo_, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items_)
        SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // The strings go in without sorting, so control indexes equal those of items_. An index of -1
    // clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so this does not lead back into
    // Choose.
    SendMessageA(combo_, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

void TPortBox::Choose(int index)
{
    // The user's click has already moved the control's own selection, so even a refused choice
    // must redraw it from the state.
    if (index < 0 || index >= static_cast<int>(items_.size()) || !serialPort_) {
        SelectCurrent();
        FillControl();
        return;
    }
    if (index >= static_cast<int>(ports_.size())) {
        // Not a port: the owner decides; the box shows what holds now.
        SelectCurrent();
        FillControl();
        // The callback gets the index among the extras: with three ports, item 4 is extra 1. It
        // runs last, after the box has been put back.
        if (OnChooseExtra) OnChooseExtra(index - static_cast<int>(ports_.size()));
        return;
    }
    // The number is taken out first, because setting it can raise mekPortChanged, which rebuilds
    // items_.
    const int number = ComPortNumber(items_[index]);
    try {
        if (number > 0) serialPort_->SetPortNumber(number);
    } catch (...) {
        // Show what the port shows now, then report the failure.
        SelectCurrent();
        FillControl();
        throw;
    }
    SelectCurrent();
    FillControl();
    if (OnChange) OnChange(this);
}

void TPortBox::MediumEvent(TObject* sender, int kind)
{
    if (sender != serialPort_) return;
    if (kind == mekPortChanged) Refill();
    if (kind == mekOpened) Refresh();
}

void TPortBox::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == serialPort_) {
        // The port is going away, so the pointer is just dropped, and ShowPorts then runs without
        // a bound port. The enumerated names stay in the list.
        serialPort_ = nullptr;
        ShowPorts();
    }
}
