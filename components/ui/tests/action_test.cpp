/*
 * Tests actions, their clients and action lists without any window. Handlers and a recording
 * client write to local logs or counters, and each test compares these with the exact sequence it
 * expects. The action tests cover the order of update, check flip and execute, and which changes
 * clients hear of; the list tests cover idle updates and what happens when an action or its list
 * is destroyed first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui/action.h"
#include "components/core/sysutils.h"

namespace {

// A client that records what it is told, in one shared event list.
class RecordingClient final : public IActionClient {
public:
    // The event list is held by reference, so it must outlive the client.
    RecordingClient(std::vector<std::string>& events, bool idle = true) : events_(events), idle_(idle) {}
    void ActionChanged(TAction* a) override
    {
        events_.push_back("changed " + a->Caption() + (a->Enabled() ? " on" : " off") +
                          (a->Checked() ? " checked" : ""));
    }
    void ActionDestroying(TAction*) override { events_.push_back("destroying"); }
    bool UpdatesAtIdle() const override { return idle_; }

private:
    std::vector<std::string>& events_;
    bool idle_;
};

} // namespace

TEST(Action, UpdateRunsBeforeExecute)
{
    std::vector<std::string> events;
    TAction a;
    a.OnUpdate = [&](TObject* s) {
        EXPECT_EQ(s, &a);
        events.push_back("update");
    };
    a.OnExecute = [&](TObject* s) {
        EXPECT_EQ(s, &a);
        events.push_back("execute");
    };
    EXPECT_TRUE(a.Execute());
    EXPECT_EQ(events, (std::vector<std::string>{"update", "execute"}));
}

TEST(Action, DisabledByItsUpdateIsNotExecuted)
{
    struct Case {
        bool enabledBefore, enabledByUpdate, executed;
    };
    const Case cases[] = {
        {true, false, false}, // the update disables it: skipped
        {false, true, true},  // the update enables it: runs
        {true, true, true},
        {false, false, false},
    };
    // Each action starts unchecked with AutoCheck on, so Checked ends up true exactly when the
    // action ran. In the second case the action starts disabled, its update enables it, and
    // Execute returns true with one run.
    for (const auto& c : cases) {
        TAction a;
        a.SetEnabled(c.enabledBefore);
        a.AutoCheck = true;
        int runs = 0;
        a.OnUpdate = [&](TObject*) { a.SetEnabled(c.enabledByUpdate); };
        a.OnExecute = [&](TObject*) { ++runs; };
        EXPECT_EQ(a.Execute(), c.executed);
        EXPECT_EQ(runs, c.executed ? 1 : 0);
        EXPECT_EQ(a.Checked(), c.executed) << "AutoCheck flips only when executed";
    }
    // With no OnUpdate to change it, the disabled state set beforehand decides.
    TAction noUpdate;
    noUpdate.SetEnabled(false);
    int runs = 0;
    noUpdate.OnExecute = [&](TObject*) { ++runs; };
    EXPECT_FALSE(noUpdate.Execute());
    EXPECT_EQ(runs, 0);
}

TEST(Action, AutoCheckFlipsBeforeTheHandler)
{
    TAction a;
    a.AutoCheck = true;
    std::vector<bool> seen;
    // Records the state as the handler sees it. Starting from false, a flip ahead of each of three
    // runs gives true, false, true; a flip afterwards would give false, true, false.
    a.OnExecute = [&](TObject*) { seen.push_back(a.Checked()); };
    a.Execute();
    a.Execute();
    a.Execute();
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));

    TAction plain;
    plain.OnExecute = [&](TObject*) {};
    plain.Execute();
    EXPECT_FALSE(plain.Checked());
}

TEST(Action, ClientsAreToldOfChangesOnly)
{
    std::vector<std::string> events;
    // Declared outside the block so that it outlives the action and can record its destruction.
    RecordingClient client(events);
    {
        TAction a;
        a.RegisterClient(&client);
        a.RegisterClient(&client); // kept once
        a.SetCaption("acClose");
        a.SetCaption("acClose"); // same value: nothing
        a.SetCaption("Hide window");
        a.SetEnabled(false);
        a.SetEnabled(false);
        a.SetChecked(true);
        // One call undoes both registrations, since the client was kept once; the caption change
        // that follows must leave no event.
        a.UnregisterClient(&client);
        a.SetCaption("Close SerWedge");
        // Registered again so that the end of the block, which destroys the action, adds the final
        // "destroying".
        a.RegisterClient(&client);
    }
    const std::vector<std::string> expected = {"changed acClose on", "changed Hide window on",
                                               "changed Hide window off", "changed Hide window off checked",
                                               "destroying"};
    EXPECT_EQ(events, expected);
}

TEST(Action, ExceptionOfTheHandlerReachesTheCaller)
{
    TAction a;
    a.OnExecute = [](TObject*) { throw Exception("boom"); };
    EXPECT_THROW(a.Execute(), Exception);
}

TEST(ActionList, UpdateActionsRunsUpdatesOfIdleClientsOnly)
{
    std::vector<std::string> events, ignored;
    TActionList list;
    TAction toolbar, menu, unbound;
    // The clients differ only in their answer to UpdatesAtIdle; what they record themselves goes
    // to a list that is not checked.
    RecordingClient button(ignored, true), menuItem(ignored, false);
    toolbar.RegisterClient(&button);
    menu.RegisterClient(&menuItem);
    for (auto* a : {&toolbar, &menu, &unbound}) a->SetActionList(&list);
    toolbar.OnUpdate = [&](TObject*) { events.push_back("toolbar"); };
    menu.OnUpdate = [&](TObject*) { events.push_back("menu"); };
    unbound.OnUpdate = [&](TObject*) { events.push_back("unbound"); };

    list.UpdateActions();
    // The menu action is left out because its one client declines idle updates, and the unbound
    // action because it has no client.
    EXPECT_EQ(events, std::vector<std::string>{"toolbar"});

    // A menu item that also appears as a button: updated at idle.
    menu.RegisterClient(&button);
    events.clear();
    list.UpdateActions();
    EXPECT_EQ(events, (std::vector<std::string>{"toolbar", "menu"}));
    // The clients are declared after the actions and so are destroyed before them; without these
    // calls the actions would be left with dangling client pointers.
    toolbar.UnregisterClient(&button);
    menu.UnregisterClient(&button);
    menu.UnregisterClient(&menuItem);
}

TEST(ActionList, MembershipFollowsLifetimes)
{
    // Allocated with new so that the test chooses the order of destruction: first an action before
    // its list, then the list before its remaining action.
    auto* list = new TActionList;
    auto* a = new TAction;
    TAction b;
    a->SetActionList(list);
    b.SetActionList(list);
    EXPECT_EQ(list->ActionCount(), 2);
    delete a;
    ASSERT_EQ(list->ActionCount(), 1);
    EXPECT_EQ(list->Actions(0), &b);
    delete list;
    EXPECT_EQ(b.ActionList(), nullptr);
}
