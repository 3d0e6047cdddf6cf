/*
 * Binds menu items to actions and runs them through a native popup menu. An item copies caption,
 * enabled and checked state from its action whenever ActionChanged is called. Popup has BuildMenu
 * refresh the actions and create a fresh native menu, tracks it, and turns the returned command
 * back into an item to click. The menu holds plain pointers to its items and relies on free
 * notifications to drop those that are destroyed.
 */
#include "popup_menu_win.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

struct MenuDestroyer {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuPtr = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

UINT DefaultTrackPopup(HMENU menu, int x, int y, HWND owner)
{
    // TPM_RETURNCMD makes the call return the chosen command id instead of a success flag, and
    // TPM_NONOTIFY keeps it from sending menu messages to the owner.
    return static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, owner, nullptr));
}

} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem()
{
    SendFreeNotifications();
    // Unregisters from the action, which would otherwise keep a pointer to a destroyed client.
    SetAction(nullptr);
}

void TMenuItem::SetAction(TAction* action)
{
    if (action == action_) return;
    if (action_) action_->UnregisterClient(this);
    action_ = action;
    if (action) {
        action->RegisterClient(this);
        // Takes over the action's state at once, replacing whatever Caption, Enabled and Checked
        // held before.
        ActionChanged(action);
    }
}

void TMenuItem::Click()
{
    if (action_)
        action_->Execute();
    else if (OnClick)
        OnClick(this);
}

void TMenuItem::ActionChanged(TAction* action)
{
    Caption = action->Caption();
    Enabled = action->Enabled();
    Checked = action->Checked();
}

void TMenuItem::ActionDestroying(TAction* action)
{
    if (action == action_) action_ = nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), TrackPopup(DefaultTrackPopup) {}

TPopupMenu::~TPopupMenu()
{
    SendFreeNotifications();
    // The items may outlive the menu, so they must stop holding it as a listener.
    for (TMenuItem* item : items_) item->RemoveFreeNotification(this);
}

void TPopupMenu::Add(TMenuItem* item)
{
    if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
    items_.push_back(item);
    item->FreeNotification(this);
}

void TPopupMenu::Insert(int index, TMenuItem* item)
{
    if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
    // Clamps the position: with two items, index -3 inserts at 0 and index 9 at 2, the end.
    const size_t at = std::min(static_cast<size_t>(std::max(index, 0)), items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), item);
    item->FreeNotification(this);
}

void TPopupMenu::Remove(TMenuItem* item)
{
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->RemoveFreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove)
        items_.erase(std::remove(items_.begin(), items_.end(), component), items_.end());
}

void TPopupMenu::UpdateItems()
{
    std::vector<TAction*> done;
    // An update handler may add or remove items, so the loop walks a copy. An item that has since
    // left the menu is skipped before it is dereferenced, as it may be destroyed.
    const std::vector<TMenuItem*> snapshot = items_;
    for (TMenuItem* item : snapshot) {
        if (std::find(items_.begin(), items_.end(), item) == items_.end()) continue;
        TAction* action = item->Action();
        if (!action || std::find(done.begin(), done.end(), action) != done.end()) continue;
        done.push_back(action);
        action->Update();
    }
}

HMENU TPopupMenu::BuildMenu()
{
    UpdateItems();
    if (OnPopup) OnPopup(this);
    MenuPtr menu(CreatePopupMenu());
    if (!menu) return nullptr;
    for (size_t i = 0; i < items_.size(); ++i) {
        const TMenuItem* item = items_[i];
        UINT flags = MF_STRING;
        if (item->Caption == "-") flags = MF_SEPARATOR;
        if (!item->Enabled) flags |= MF_GRAYED;
        if (item->Checked) flags |= MF_CHECKED;
        // Ids start at 1 because 0 is what tracking returns when nothing is chosen.
        AppendMenuA(menu.get(), flags, i + 1, item->Caption.c_str());
    }
    return menu.release();
}

void TPopupMenu::Popup(int x, int y, HWND owner)
{
    MenuPtr menu(BuildMenu());
    UINT command = 0;
    if (menu) {
        // The menu closes when the user clicks elsewhere only if its owner
        // is the foreground window; the posted WM_NULL lets the next click
        // work.
        SetForegroundWindow(owner);
        command = TrackPopup ? TrackPopup(menu.get(), x, y, owner) : 0;
        PostMessageA(owner, WM_NULL, 0, 0);
        // The native menu is destroyed before OnClosed and Click run, so their handlers never see
        // it open.
        menu.reset();
    }
    if (OnClosed) OnClosed(this);
    // Command 2 clicks items_[1]; 0, from a dismissed menu or one that was not made, clicks
    // nothing.
    if (command >= 1 && command <= items_.size()) items_[command - 1]->Click();
}
