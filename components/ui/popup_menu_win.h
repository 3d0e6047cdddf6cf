#pragma once
// A popup menu whose items are bound to actions. When the menu opens, the
// actions of its items are updated first; each item then shows its action's
// caption, enabled and checked state. The chosen item executes its action
// (which runs the update again and skips a disabled action) after the menu
// has closed.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "components/ui/action.h"
#include "components/core/component.h"

class TMenuItem : public TComponent, public IActionClient {
public:
    explicit TMenuItem(TComponent* owner = nullptr);
    ~TMenuItem() override;
    const char* ClassName() const override { return "TMenuItem"; }

    // Shown state; follows the action while one is bound. An item with the
    // caption "-" is a separator line.
    std::string Caption;
    bool Enabled = true;
    bool Checked = false;
    // Run on a click when no action is bound.
    TNotifyEvent OnClick;

    TAction* Action() const { return action_; }
    void SetAction(TAction* action);

    // Executes the action, or OnClick when there is none. Exceptions pass to
    // the caller.
    void Click();

    void ActionChanged(TAction* action) override;
    void ActionDestroying(TAction* action) override;
    // Menu items are brought up to date when their menu opens.
    bool UpdatesAtIdle() const override { return false; }

private:
    TAction* action_ = nullptr;
};

// Shows a menu and returns the chosen command (0: none). TrackPopupMenu by
// default; tests record or choose.
using TTrackPopupFunction = std::function<UINT(HMENU menu, int x, int y, HWND owner)>;

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner = nullptr);
    ~TPopupMenu() override;
    const char* ClassName() const override { return "TPopupMenu"; }

    // The menu's items, in order; not owned (their owner frees them). An
    // item leaves the menu when it is destroyed.
    void Add(TMenuItem* item);
    // Puts item at index (at the end when beyond it); one already in the
    // menu stays where it is.
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(index); }

    // Raised when the menu opens, after the actions have been updated.
    TNotifyEvent OnPopup;
    // Raised by Popup when the menu has closed, before the chosen item's
    // Click; also when the menu could not be made.
    TNotifyEvent OnClosed;
    TTrackPopupFunction TrackPopup;

    // Updates the actions of the items (each once).
    void UpdateItems();
    // UpdateItems, then a menu of the items as they now stand; command id of
    // item i is i + 1. The caller destroys it.
    HMENU BuildMenu();

    // Opens the menu at screen point x, y for window owner, which is made the
    // foreground window first so that a click elsewhere closes the menu;
    // then the chosen item's Click. Exceptions of handlers pass to the caller.
    void Popup(int x, int y, HWND owner);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::vector<TMenuItem*> items_;
};
