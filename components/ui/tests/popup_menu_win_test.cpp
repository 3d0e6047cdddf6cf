// The popup menu: items follow their actions, the menu that is built, and a
// real TrackPopupMenu driven by keys.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui/action.h"
#include "components/ui/popup_menu_win.h"

namespace {

// One menu entry reduced to what these tests compare, so that a whole menu can be checked with a
// single EXPECT_EQ on vectors.
struct ItemView {
    std::string text;
    bool grayed, checked;
    bool operator==(const ItemView& o) const
    {
        return text == o.text && grayed == o.grayed && checked == o.checked;
    }
};

// Stands in the same namespace as ItemView because GoogleTest finds it by argument-dependent
// lookup; without it a failed comparison would print raw bytes instead of texts and flags.
std::ostream& operator<<(std::ostream& os, const ItemView& v)
{
    return os << "'" << v.text << "'" << (v.grayed ? " grayed" : "") << (v.checked ? " checked" : "");
}

// Reads the entries back from the Windows menu itself, not from the TMenuItem objects, so the
// tests check what the user would see.
std::vector<ItemView> Describe(HMENU menu)
{
    std::vector<ItemView> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // GetMenuStringA cuts a caption to 63 characters plus the terminator here, so captions
        // compared through Describe must stay shorter than that.
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        items.push_back({text, (state & MF_GRAYED) != 0, (state & MF_CHECKED) != 0});
    }
    return items;
}

} // namespace

TEST(PopupMenu, ItemsShowTheirActionsAfterTheUpdates)
{
    TAction close, connect, disconnect;
    close.SetCaption("acClose");
    connect.SetCaption("Connect");
    disconnect.SetCaption("Disconnect");
    bool visible = true, open = true;
    // Counts the updates of the one action that two items share.
    int updates = 0;
    close.OnUpdate = [&](TObject*) {
        ++updates;
        close.SetCaption(visible ? "Hide window" : "Close SerWedge");
    };
    connect.OnUpdate = [&](TObject*) { connect.SetEnabled(!open); };
    disconnect.OnUpdate = [&](TObject*) { disconnect.SetEnabled(open); };
    // Set once and not touched by OnUpdate, so the check mark must survive both builds, also while
    // the item is grayed.
    disconnect.SetChecked(true);

    TPopupMenu menu;
    TMenuItem chiudi, miConnect, miDisconnect, miAgain;
    chiudi.SetAction(&close);
    miConnect.SetAction(&connect);
    miDisconnect.SetAction(&disconnect);
    miAgain.SetAction(&close); // the same action twice: updated once
    for (auto* item : {&chiudi, &miConnect, &miDisconnect, &miAgain}) menu.Add(item);
    // Linking copies the caption at once; the text from OnUpdate arrives with BuildMenu.
    EXPECT_EQ(chiudi.Caption, "acClose");

    // With open true, Connect is disabled by its own update and Disconnect is enabled, which gives
    // the grayed second entry below.
    HMENU m = menu.BuildMenu();
    EXPECT_EQ(Describe(m), (std::vector<ItemView>{{"Hide window", false, false},
                                                  {"Connect", true, false},
                                                  {"Disconnect", false, true},
                                                  {"Hide window", false, false}}));
    // The test called BuildMenu directly, so it destroys the menu handle itself.
    DestroyMenu(m);
    EXPECT_EQ(updates, 1);

    // Only the variables change here; the second build must pick them up by running the updates
    // again.
    visible = false;
    open = false;
    m = menu.BuildMenu();
    EXPECT_EQ(Describe(m), (std::vector<ItemView>{{"Close SerWedge", false, false},
                                                  {"Connect", false, false},
                                                  {"Disconnect", true, true},
                                                  {"Close SerWedge", false, false}}));
    DestroyMenu(m);
}

// The first popup builds the menu with the action enabled, then disables it before the choice is
// returned; the second keeps it enabled throughout.
TEST(PopupMenu, ChosenItemExecutesUnlessDisabledMeanwhile)
{
    TAction a;
    a.SetCaption("Connect");
    bool allow = true;
    int runs = 0;
    a.OnUpdate = [&](TObject*) { a.SetEnabled(allow); };
    a.OnExecute = [&](TObject*) { ++runs; };
    TMenuItem item;
    item.SetAction(&a);
    TPopupMenu menu;
    menu.Add(&item);
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    menu.TrackPopup = [&](HMENU, int, int, HWND) -> UINT {
        allow = false; // the state changes while the menu is open
        // The result stands for the chosen item, counted from 1, as TrackPopupMenu can return a
        // command; 0 means that nothing was chosen.
        return 1;
    };
    menu.Popup(0, 0, owner);
    EXPECT_EQ(runs, 0) << "executing runs the update again";

    allow = true;
    menu.TrackPopup = [](HMENU, int, int, HWND) -> UINT { return 1; };
    menu.Popup(0, 0, owner);
    EXPECT_EQ(runs, 1);
    DestroyWindow(owner);
}

// Items and actions may be deleted before the menu that refers to them; the menu and the remaining
// item must drop their pointers. Locals die in reverse order, so keep also goes before menu when
// the test ends.
TEST(PopupMenu, LifetimesOfItemsAndActions)
{
    TPopupMenu menu;
    auto* action = new TAction;
    action->SetCaption("x");
    TMenuItem keep;
    auto* gone = new TMenuItem;
    keep.SetAction(action);
    menu.Add(&keep);
    menu.Add(gone);
    delete gone;
    // Fatal on failure, because Items(0) below needs the entry.
    ASSERT_EQ(menu.Count(), 1);
    EXPECT_EQ(menu.Items(0), &keep);
    delete action;
    EXPECT_EQ(keep.Action(), nullptr);
    int clicks = 0;
    keep.OnClick = [&](TObject* s) {
        EXPECT_EQ(s, &keep);
        ++clicks;
    };
    // With the action gone, the click must reach the item's own OnClick, with the item as sender.
    keep.Click();
    EXPECT_EQ(clicks, 1);
}

namespace {
// Global because a timer callback gets no pointer to the test's data. It counts the keys posted so
// far, so 0 after the menu closes means that its window was not found.
int g_keyStep = 0;
// Runs inside the menu's own loop: picks the second item with the keyboard.
void CALLBACK DriveMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    // #32768 is the window class Windows uses for menus. Until such a window exists the step is
    // not advanced, and the next tick tries again.
    HWND menuWnd = FindWindowA("#32768", nullptr);
    if (!menuWnd) return;
    // The first Down selects item one, the second moves to item two, and Return chooses it.
    const WPARAM keys[] = {VK_DOWN, VK_DOWN, VK_RETURN};
    if (g_keyStep < 3) {
        PostMessageA(menuWnd, WM_KEYDOWN, keys[g_keyStep], 0);
        ++g_keyStep;
    } else {
        KillTimer(nullptr, id);
    }
}
// A safety net: the menu is cancelled if the keys do not reach it.
void CALLBACK CancelMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    EndMenu();
}
} // namespace

TEST(PopupMenu, RealMenuReturnsTheChosenItem)
{
    TAction first, second;
    first.SetCaption("Close SerWedge");
    second.SetCaption("Connect");
    std::vector<std::string> ran;
    first.OnExecute = [&](TObject*) { ran.push_back("first"); };
    second.OnExecute = [&](TObject*) { ran.push_back("second"); };
    TMenuItem a, b;
    a.SetAction(&first);
    b.SetAction(&second);
    TPopupMenu menu;
    menu.Add(&a);
    menu.Add(&b);
    HWND owner = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
    g_keyStep = 0;
    // Without a window Windows picks the timer id, and the menu's own message loop dispatches the
    // ticks. At 100 ms a tick, the three keys go out within about 300 ms once the menu is found.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, DriveMenu);
    const UINT_PTR guard = SetTimer(nullptr, 0, 10000, CancelMenu);
    // Blocks until the menu closes, through a key or after 10 seconds through CancelMenu.
    menu.Popup(100, 100, owner);
    KillTimer(nullptr, timer);
    KillTimer(nullptr, guard);
    DestroyWindow(owner);
    // Comes after the cleanup, since GTEST_SKIP returns from the test at once.
    if (g_keyStep == 0) GTEST_SKIP() << "the menu window was not found to drive it";
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}
