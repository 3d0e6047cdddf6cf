// The hidden-window helper: message-only and top-level windows, the owner
// kept in the window, and letting go of it before the window goes.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "components/core/hidden_window_win.h"

namespace {

constexpr UINT kPing = WM_APP + 1;

// The owner of a test window: what its window procedure passed on to it.
struct TOwner {
    std::vector<std::string> seen;
};

LRESULT CALLBACK RecordingProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    TOwner* owner = WindowOwner<TOwner>(wnd);
    if (msg == kPing || msg == WM_DESTROY) {
        if (owner) owner->seen.push_back(msg == kPing ? "ping" : "destroy");
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

TEST(HiddenWindow, MessageOnlyWindowFindsItsOwner)
{
    TOwner owner;
    THiddenWindow window("SerWedgeHiddenWindowTest", RecordingProc, &owner);
    ASSERT_NE(window.Handle(), nullptr);
    EXPECT_EQ(FindWindowExA(HWND_MESSAGE, nullptr, "SerWedgeHiddenWindowTest", nullptr), window.Handle());
    EXPECT_FALSE(IsWindowVisible(window.Handle()));
    SendMessageA(window.Handle(), kPing, 0, 0);
    EXPECT_EQ(owner.seen, std::vector<std::string>{"ping"});

    // A second window of the same class: registered once, both work.
    TOwner other;
    THiddenWindow second("SerWedgeHiddenWindowTest", RecordingProc, &other);
    ASSERT_NE(second.Handle(), nullptr);
    SendMessageA(second.Handle(), kPing, 0, 0);
    EXPECT_EQ(other.seen, std::vector<std::string>{"ping"});
}

TEST(HiddenWindow, TopLevelWindowIsHiddenAndOwnsNoParent)
{
    TOwner owner;
    THiddenWindow window("SerWedgeHiddenTopLevelTest", RecordingProc, &owner, THiddenWindow::TKind::TopLevel);
    ASSERT_NE(window.Handle(), nullptr);
    EXPECT_EQ(GetAncestor(window.Handle(), GA_PARENT), GetDesktopWindow());
    EXPECT_FALSE(IsWindowVisible(window.Handle()));
    EXPECT_TRUE(GetWindowLongA(window.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    SendMessageA(window.Handle(), kPing, 0, 0);
    EXPECT_EQ(owner.seen, std::vector<std::string>{"ping"});
}

TEST(HiddenWindow, OwnerIsLetGoBeforeTheWindowIsDestroyed)
{
    TOwner owner;
    HWND handle = nullptr;
    {
        THiddenWindow window("SerWedgeHiddenWindowTest", RecordingProc, &owner);
        handle = window.Handle();
        ASSERT_NE(handle, nullptr);
    }
    EXPECT_FALSE(IsWindow(handle));
    // WM_DESTROY reached the procedure without the owner, which may be
    // half destroyed by then.
    EXPECT_TRUE(owner.seen.empty());
}

TEST(HiddenWindow, MovingHandsTheWindowOver)
{
    TOwner owner;
    THiddenWindow first("SerWedgeHiddenWindowTest", RecordingProc, &owner);
    const HWND handle = first.Handle();
    THiddenWindow moved(std::move(first));
    EXPECT_EQ(first.Handle(), nullptr); // a moved-from window holds none
    EXPECT_EQ(moved.Handle(), handle);
    THiddenWindow assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.Handle(), handle);
    EXPECT_TRUE(IsWindow(handle));
    assigned = THiddenWindow();
    EXPECT_FALSE(IsWindow(handle));
}

} // namespace
