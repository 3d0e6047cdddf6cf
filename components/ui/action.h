#pragma once
// Actions: a command with a caption, an enabled and a checked state, an
// execute handler and an update handler that recomputes the state. Buttons
// and menu items bind to an action as its clients; they are told whenever
// Caption, Enabled or Checked change, and when the action goes away.
//
// Execute() runs the update handler first and does nothing when the action
// is then disabled; with AutoCheck on, Checked flips before the execute
// handler runs. An action list collects the actions of a window; its
// UpdateActions() is what the application calls at idle time for the lists
// of visible windows.

#include <functional>
#include <string>
#include <vector>

#include "components/core/component.h"

class TAction;
class TActionList;

// Something shown for an action: a toolbar button, a menu item.
class IActionClient {
public:
    // Caption, Enabled or Checked of the action has changed.
    virtual void ActionChanged(TAction* action) = 0;
    // The action is being destroyed; the client drops its reference.
    virtual void ActionDestroying(TAction* action) = 0;
    // Whether the client is kept up to date at idle time while its window is
    // visible (toolbar buttons). Menu items return false: their actions are
    // updated when the menu opens.
    virtual bool UpdatesAtIdle() const { return true; }

protected:
    ~IActionClient() = default;
};

class TAction : public TComponent {
public:
    explicit TAction(TComponent* owner = nullptr);
    ~TAction() override;
    const char* ClassName() const override { return "TAction"; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    // Flip Checked on every execution, before OnExecute.
    bool AutoCheck = false;

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    TActionList* ActionList() const { return actionList_; }
    // Moves the action into a list (or out of any with nullptr).
    void SetActionList(TActionList* list);

    // Runs OnUpdate when assigned; true when there was a handler.
    bool Update();
    // Update(), then, when the action is enabled: the AutoCheck flip and
    // OnExecute. True when the action was enabled and so executed.
    // Exceptions of the handlers pass to the caller.
    bool Execute();

    // Clients are kept once each, told in registration order.
    void RegisterClient(IActionClient* client);
    void UnregisterClient(IActionClient* client);
    int ClientCount() const { return static_cast<int>(clients_.size()); }
    // Whether any client wants idle-time updates.
    bool HasIdleClient() const;

private:
    friend class TActionList;
    void Changed();

    std::string caption_;
    bool enabled_ = true;
    bool checked_ = false;
    TActionList* actionList_ = nullptr;
    std::vector<IActionClient*> clients_;
};

// The actions of a window. The list refers to its actions without owning
// them (the window owns both); an action leaves its list when destroyed.
class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* owner = nullptr);
    ~TActionList() override;
    const char* ClassName() const override { return "TActionList"; }

    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TAction* Actions(int index) const { return actions_.at(index); }

    // Runs the update of every action that has a client updated at idle
    // time (toolbar buttons), in list order. An exception of an update
    // handler passes to the caller after the handlers before it have run.
    void UpdateActions();

private:
    friend class TAction;
    std::vector<TAction*> actions_;
};
