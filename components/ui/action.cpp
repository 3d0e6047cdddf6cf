/*
 * Keeps an action's state, its clients and its list membership in step. A setter stores a changed
 * value first and then calls Changed(), so clients read the new state; setting an equal value
 * tells nobody. An action and its list point at each other without ownership, and each removes the
 * other's pointer when it is destroyed. Changed() and UpdateActions() walk a copy and look each
 * element up in the live vector before using it.
 */
#include "action.h"

#include <algorithm>

TAction::TAction(TComponent* owner) : TComponent(owner) {}

TAction::~TAction()
{
    SendFreeNotifications();
    SetActionList(nullptr);
    // Each client drops its reference; it may unregister itself meanwhile.
    while (!clients_.empty()) {
        IActionClient* client = clients_.back();
        // Removed before the call, so the loop advances whatever the client does, and an
        // UnregisterClient() from inside finds nothing left to erase.
        clients_.pop_back();
        client->ActionDestroying(this);
    }
}

void TAction::SetCaption(const std::string& value)
{
    if (value == caption_) return;
    caption_ = value;
    Changed();
}

void TAction::SetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    Changed();
}

void TAction::SetChecked(bool value)
{
    if (value == checked_) return;
    checked_ = value;
    Changed();
}

void TAction::SetActionList(TActionList* list)
{
    if (list == actionList_) return;
    if (actionList_) {
        auto& v = actionList_->actions_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    actionList_ = list;
    if (list) list->actions_.push_back(this);
}

bool TAction::Update()
{
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

bool TAction::Execute()
{
    Update();
    // Tested after Update(), so an update handler that disables the action stops this very
    // execution.
    if (!enabled_) return false;
    if (AutoCheck) SetChecked(!checked_);
    if (OnExecute) OnExecute(this);
    return true;
}

void TAction::RegisterClient(IActionClient* client)
{
    if (client && std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void TAction::UnregisterClient(IActionClient* client)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

bool TAction::HasIdleClient() const
{
    return std::any_of(clients_.begin(), clients_.end(),
                       [](const IActionClient* c) { return c->UpdatesAtIdle(); });
}

void TAction::Changed()
{
    // A client may unregister itself (or others) while being told.
    const std::vector<IActionClient*> snapshot = clients_;
    // A client registered during this round is not in the copy and is first told at the next
    // change.
    for (IActionClient* client : snapshot) {
        if (std::find(clients_.begin(), clients_.end(), client) != clients_.end())
            client->ActionChanged(this);
    }
}

TActionList::TActionList(TComponent* owner) : TComponent(owner) {}

TActionList::~TActionList()
{
    SendFreeNotifications();
    // Writes the field directly, because SetActionList(nullptr) would erase from the vector being
    // walked.
    for (TAction* action : actions_) action->actionList_ = nullptr;
    actions_.clear();
}

void TActionList::UpdateActions()
{
    // An update handler may add or remove actions of the list.
    const std::vector<TAction*> snapshot = actions_;
    for (TAction* action : snapshot) {
        if (std::find(actions_.begin(), actions_.end(), action) == actions_.end()) continue;
        if (action->HasIdleClient()) action->Update();
    }
}
