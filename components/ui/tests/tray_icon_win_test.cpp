// The tray icon: its calls to the shell (recorded), the hint and picture it
// shows, the taskbar restart, mouse clicks, minimize to tray, and one run
// against Wine's own notification area.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "components/ui/action.h"
#include "components/ui/application_win.h"
#include "components/ui/image_list_win.h"
#include "components/ui/popup_menu_win.h"
#include "components/core/sysutils.h"
#include "components/ui/tray_icon_win.h"
#include "tools/testsupport/recording_shell_win.h"

namespace {

using ShellCall = TShellCall;
using RecordingShell = TRecordingShell;

// Two distinct icons of the tray's size.
void FillIcons(TImageList& il)
{
    for (int i = 0; i < 2; ++i) {
        std::vector<BYTE> andMask(24 * 24 / 8, 0x00), xorMask(24 * 24 / 8, i ? 0xFF : 0x0F);
        il.AddIcon(CreateIcon(GetModuleHandleA(nullptr), 24, 24, 1, 1, andMask.data(), xorMask.data()));
    }
}

// UpdateIcon passes these three flags with an add and with a change, even when just one of the
// values differs. Deletes carry 0 and balloons NIF_INFO.
constexpr UINT kAll = NIF_MESSAGE | NIF_ICON | NIF_TIP;

} // namespace

// Walks one icon through show, change, hide, show and destruction, then compares the complete list
// of shell calls, so a superfluous call fails the test as surely as a missing one.
TEST(TrayIcon, ShellCallsFollowVisibleIconAndHint)
{
    RecordingShell shell;
    TImageList il(nullptr, 24, 24);
    FillIcons(il);
    // The expected calls compare icon handles, so the list has to return the same handle for the
    // same index each time.
    HICON closed = il.Icons(0), open = il.Icons(1);
    ASSERT_TRUE(closed && open);
    {
        // The inner scope destroys the tray before the calls are compared, which puts the
        // destructor's NIM_DELETE in the list.
        TTrayIcon tray(nullptr, nullptr, shell.Function());
        tray.SetIcons(&il);
        tray.SetHint("SerWedge is disconnected");
        EXPECT_TRUE(shell.calls.empty()) << "nothing shown while not visible";
        tray.SetVisible(true);
        EXPECT_TRUE(tray.IconAdded());
        // Changes the picture alone, yet the call repeats the current hint, because the data is
        // filled in completely for each change.
        tray.SetIconIndex(1);
        tray.SetHint("SerWedge connected to COM3");
        tray.SetHint("SerWedge connected to COM3"); // unchanged: no call
        tray.SetIconIndex(0);
        EXPECT_EQ(tray.IconIndex(), 0);
        EXPECT_EQ(tray.Hint(), "SerWedge connected to COM3");
        tray.SetVisible(false);
        EXPECT_FALSE(tray.IconAdded());
        // Stored in the component without a shell call; the add that follows carries it.
        tray.SetHint("SerWedge is disconnected"); // hidden: remembered only
        tray.SetVisible(true);
        EXPECT_EQ(shell.owner, tray.Handle());
        EXPECT_EQ(shell.callback, TTrayIcon::kCallbackMessage);
    } // destruction removes the icon
    // The delete rows still hold a hint and an icon although their flags are 0: FillData writes
    // those fields whatever the flags say. The first delete shows the COM3 text because the hint
    // was changed after hiding.
    const std::vector<ShellCall> expected = {
        {NIM_ADD, "SerWedge is disconnected", closed, kAll},
        {NIM_MODIFY, "SerWedge is disconnected", open, kAll},
        {NIM_MODIFY, "SerWedge connected to COM3", open, kAll},
        {NIM_MODIFY, "SerWedge connected to COM3", closed, kAll},
        {NIM_DELETE, "SerWedge connected to COM3", closed, 0},
        {NIM_ADD, "SerWedge is disconnected", closed, kAll},
        {NIM_DELETE, "SerWedge is disconnected", closed, 0},
    };
    EXPECT_EQ(shell.calls, expected);
}

TEST(TrayIcon, LongHintIsCutForTheTooltipOnly)
{
    // Declared before the tray so that it outlives it: the tray's destructor still calls the
    // recorder to remove the icon.
    RecordingShell shell;
    TTrayIcon tray(nullptr, nullptr, shell.Function());
    const std::string hint(200, 'h');
    tray.SetHint(hint);
    tray.SetVisible(true);
    ASSERT_EQ(shell.calls.size(), 1u);
    // The tooltip field has 128 characters, so 127 of the 200 remain beside the terminator.
    EXPECT_EQ(shell.calls[0].tip, std::string(127, 'h'));
    EXPECT_EQ(tray.Hint(), hint);
    EXPECT_NE(shell.calls[0].icon, nullptr) << "a default picture without an image list";
}

// A balloon needs an icon the shell knows. The test covers the hidden icon, then a visible one
// whose add was refused, where ShowBalloon must first add the icon and then send the balloon.
TEST(TrayIcon, BalloonIsShownFromTheIconOnlyWhileVisible)
{
    RecordingShell shell;
    TTrayIcon tray(nullptr, nullptr, shell.Function());
    EXPECT_FALSE(tray.ShowBalloon("SerWedge", "hidden icon")) << "no icon, no balloon";
    EXPECT_TRUE(shell.calls.empty());

    // Makes the recorder refuse one add; the next one succeeds.
    shell.failAdds = 1;
    tray.SetVisible(true); // the shell refuses the first add
    ASSERT_FALSE(tray.IconAdded());
    const std::string longText(300, 't');
    // Both texts exceed their limits: 80 characters are cut to 63 and 300 to 255.
    EXPECT_TRUE(tray.ShowBalloon(std::string(80, 'T'), longText)) << "the icon is added first";
    EXPECT_TRUE(tray.IconAdded());
    ASSERT_EQ(shell.balloons.size(), 1u);
    EXPECT_EQ(shell.balloons[0].title, std::string(63, 'T'));
    EXPECT_EQ(shell.balloons[0].text, std::string(255, 't'));
    EXPECT_EQ(shell.balloons[0].flags, static_cast<DWORD>(NIIF_INFO));
    // The calls are the refused add, the add from ShowBalloon and the balloon itself, which must
    // come last.
    ASSERT_GE(shell.calls.size(), 3u);
    EXPECT_EQ(shell.calls.back().message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(shell.calls.back().flags, static_cast<UINT>(NIF_INFO));
}

// Two ways lead back from a refused add: the taskbar announcement and the next change of a
// property. A separate recorder and tray are used for the second.
TEST(TrayIcon, FailedAddIsRetriedOnTaskbarCreated)
{
    RecordingShell shell;
    shell.failAdds = 1;
    TTrayIcon tray(nullptr, nullptr, shell.Function());
    tray.SetHint("a");
    tray.SetVisible(true);
    EXPECT_FALSE(tray.IconAdded());

    // Windows gives the same number for the same name, so this matches the value the tray compares
    // with.
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    // A sent message runs the window procedure before SendMessageA returns, so the result can be
    // checked at once.
    SendMessageA(tray.Handle(), taskbarCreated, 0, 0);
    EXPECT_TRUE(tray.IconAdded());
    // A restarted shell knows no icons: added again although it had one.
    SendMessageA(tray.Handle(), taskbarCreated, 0, 0);
    // The third row proves that the icon is added afresh: without clearing its added state first,
    // the tray would send NIM_MODIFY.
    const std::vector<ShellCall> expected = {
        {NIM_ADD, "a", shell.calls[0].icon, kAll},
        {NIM_ADD, "a", shell.calls[0].icon, kAll},
        {NIM_ADD, "a", shell.calls[0].icon, kAll},
    };
    EXPECT_EQ(shell.calls, expected);

    // An icon that failed to be added is tried again at the next change.
    RecordingShell shell2;
    shell2.failAdds = 1;
    TTrayIcon tray2(nullptr, nullptr, shell2.Function());
    tray2.SetVisible(true);
    // Any changed value will do here. The tray holds no added icon, so UpdateIcon skips NIM_MODIFY
    // and goes straight to NIM_ADD.
    tray2.SetHint("b");
    EXPECT_TRUE(tray2.IconAdded());
    ASSERT_EQ(shell2.calls.size(), 2u);
    EXPECT_EQ(shell2.calls[1].message, static_cast<DWORD>(NIM_ADD));
}

// The click counts at the release of the button, and the release that ends a double click is
// swallowed.
TEST(TrayIcon, LeftClickRaisesOnClickOncePerClick)
{
    RecordingShell shell;
    TTrayIcon tray(nullptr, nullptr, shell.Function());
    int clicks = 0;
    tray.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &tray);
        ++clicks;
    };
    // Imitates the shell's callback: wParam holds the icon's id and lParam the mouse message. The
    // tray reads just lParam.
    auto mouse = [&](UINT m) { SendMessageA(tray.Handle(), TTrayIcon::kCallbackMessage, 1, m); };
    mouse(WM_MOUSEMOVE);
    mouse(WM_LBUTTONDOWN);
    EXPECT_EQ(clicks, 0);
    mouse(WM_LBUTTONUP);
    EXPECT_EQ(clicks, 1);
    // A double click: down, up, double-click, up.
    for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) mouse(m);
    // The first release raises the count from 1 to 2; the double-click message then marks the
    // second release to be ignored.
    EXPECT_EQ(clicks, 2);
    mouse(WM_RBUTTONUP); // no popup menu: nothing
    EXPECT_EQ(clicks, 2);
}

// Follows a right click from the shell's message to the executed action, with TrackPopup replaced
// so that no real menu waits for input. The events list checks the order as well as the calls.
TEST(TrayIcon, RightClickOpensTheMenuWithUpdatedActions)
{
    RecordingShell shell;
    TTrayIcon tray(nullptr, nullptr, shell.Function());
    TPopupMenu menu;
    TAction close, connect;
    close.SetCaption("acClose");
    bool portOpen = false;
    std::vector<std::string> events;
    close.OnUpdate = [&](TObject*) {
        events.push_back("update close");
        // Replaces the caption acClose, so the shown text proves that the update ran before the
        // menu was built.
        close.SetCaption("Close SerWedge");
    };
    connect.SetCaption("Connect");
    connect.OnUpdate = [&](TObject*) {
        events.push_back("update connect");
        connect.SetEnabled(!portOpen);
    };
    connect.OnExecute = [&](TObject*) { events.push_back("execute connect"); };
    TMenuItem miClose, miConnect;
    miClose.SetAction(&close);
    miConnect.SetAction(&connect);
    menu.Add(&miClose);
    menu.Add(&miConnect);
    tray.SetPopupMenu(&menu);

    std::vector<std::string> shown;
    HWND menuOwner = nullptr;
    menu.TrackPopup = [&](HMENU m, int, int, HWND owner) -> UINT {
        // Kept to prove that the tray's hidden window is the menu's owner.
        menuOwner = owner;
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            char text[64] = {};
            GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            const UINT state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
            shown.push_back(std::string(text) + ((state & MF_GRAYED) ? " grayed" : ""));
        }
        events.push_back("menu shown");
        // Chooses the second item, Connect.
        return 2;
    };

    SendMessageA(tray.Handle(), TTrayIcon::kCallbackMessage, 1, WM_RBUTTONUP);
    EXPECT_EQ(menuOwner, tray.Handle());
    EXPECT_EQ(shown, (std::vector<std::string>{"Close SerWedge", "Connect"}));
    // Connect is updated twice: once while the menu is built, and again just before it executes,
    // so that a state changed meanwhile is respected. Close is not chosen and gets one update.
    const std::vector<std::string> expected = {"update close", "update connect", "menu shown",
                                               "update connect", "execute connect"};
    EXPECT_EQ(events, expected);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, tray.Handle(), WM_NULL, WM_NULL, PM_REMOVE))
        << "WM_NULL posted after the menu";

    // With the port open the item is grayed.
    portOpen = true;
    shown.clear();
    events.clear();
    menu.TrackPopup = [&](HMENU m, int, int, HWND) -> UINT {
        // Position 1 is the second item, Connect. Its gray flag is kept as text so that the same
        // vector can be reused.
        shown.push_back(std::to_string(GetMenuState(m, 1, MF_BYPOSITION) & MF_GRAYED));
        // Nothing chosen, so neither a second update nor an execute may follow the two updates of
        // the build.
        return 0;
    };
    SendMessageA(tray.Handle(), TTrayIcon::kCallbackMessage, 1, WM_RBUTTONUP);
    EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(MF_GRAYED)}));
    EXPECT_EQ(events, (std::vector<std::string>{"update close", "update connect"}));
}

// Checks that minimizing hides the form while the tray wants it, by either route, and that the
// ordinary behaviour returns once the tray is gone.
TEST(TrayIcon, MinimizeToTrayHidesTheMainForm)
{
    TApplication app;
    HWND main = CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(main);
    app.SetMainForm(main);
    ShowWindow(main, SW_SHOWNOACTIVATE);
    RecordingShell shell;
    {
        // The scope ends the tray before the last check; its destructor takes the minimize handler
        // out of the application.
        TTrayIcon tray(nullptr, &app, shell.Function());
        tray.SetMinimizeToTray(true);
        // The route of the window's minimize button: a system command, which can be answered by
        // hiding before the window is minimized.
        SendMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_FALSE(IsWindowVisible(main));
        // Hidden but not iconic shows that the minimize was replaced, not merely followed by
        // hiding.
        EXPECT_FALSE(IsIconic(main));

        // Minimized by other means: hidden as well.
        ShowWindow(main, SW_SHOWNOACTIVATE);
        // Calls ShowWindow directly, so no system command comes first to be intercepted.
        ShowWindow(main, SW_MINIMIZE);
        EXPECT_FALSE(IsWindowVisible(main));

        // The tray click brings it back, restored.
        ShowAndBringToFront(main);
        EXPECT_TRUE(IsWindowVisible(main));
        EXPECT_FALSE(IsIconic(main));
        EXPECT_EQ(GetForegroundWindow(), main);
    }
    // Without the tray's wish: an ordinary minimize.
    SendMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(main));
    // Detached before the window is destroyed, so that the application does not keep a dead
    // handle.
    app.SetMainForm(nullptr);
    DestroyWindow(main);
}

// Wine's own notification area: the add either succeeds, or the component
// keeps the icon pending and adds it when the shell announces its taskbar.
TEST(TrayIcon, RealShell)
{
    struct Result {
        DWORD message;
        BOOL ok;
    };
    // Declared before the tray, whose notify function writes to it by reference for as long as the
    // tray lives.
    std::vector<Result> results;
    // Passes each call on to the real shell and records its answer, so the test can tell a refusal
    // by the shell from a mistake in the component.
    TTrayIcon tray(nullptr, nullptr, [&](DWORD m, NOTIFYICONDATAA* d) {
        const BOOL ok = Shell_NotifyIconA(m, d);
        results.push_back({m, ok});
        return ok;
    });
    tray.SetHint("SerWedge is disconnected");
    tray.SetVisible(true);
    // One call even if refused: the tray does not retry on its own but waits for an announcement
    // or a change.
    ASSERT_EQ(results.size(), 1u);
    std::printf("real shell: NIM_ADD %s\n", results[0].ok ? "succeeded" : "refused");
    if (!results[0].ok) {
        EXPECT_FALSE(tray.IconAdded());
        // The shell's announcement makes the component try again.
        SendMessageA(tray.Handle(), RegisterWindowMessageA("TaskbarCreated"), 0, 0);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[1].message, static_cast<DWORD>(NIM_ADD));
        std::printf("real shell: NIM_ADD after TaskbarCreated %s\n", results[1].ok ? "succeeded" : "refused");
        if (!results[1].ok) GTEST_SKIP() << "Wine's notification area refuses icons here";
    }
    ASSERT_TRUE(tray.IconAdded());
    const size_t before = results.size();
    tray.SetHint("SerWedge connected to COM1");
    // Exactly one more call means that the shell accepted the change. A refused NIM_MODIFY would
    // be followed by NIM_ADD and make it two.
    ASSERT_EQ(results.size(), before + 1);
    EXPECT_EQ(results.back().message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_TRUE(results.back().ok) << "the shell took the new tooltip";
    tray.SetVisible(false);
    EXPECT_EQ(results.back().message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_TRUE(results.back().ok) << "the shell removed the icon";
}

// Loads a picture that Windows supplies, then checks its size, indexes out of range, a missing
// resource and the image list handle.
TEST(ImageList, LoadsIconResourcesAtItsSize)
{
    // Loaded as data, the library offers its resources without running its code.
    HMODULE shell32 = LoadLibraryExA("shell32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!shell32) GTEST_SKIP() << "shell32.dll cannot be loaded as data";
    TImageList il(nullptr, 24, 24);
    // Icon resource 1 of shell32 is its document picture.
    ASSERT_EQ(il.AddFromResource(shell32, 1), 0);
    // GetIconInfo creates new bitmaps that belong to the caller, so they are deleted below.
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(il.Icons(0), &info));
    BITMAP bm{};
    // A monochrome icon has no colour bitmap, and its mask holds two pictures one above the other.
    // The width is therefore the measure that holds in both cases.
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 24);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    // Null for an index out of range is what lets the tray fall back to its default picture.
    EXPECT_EQ(il.Icons(1), nullptr);
    EXPECT_EQ(il.Icons(-1), nullptr);
    try {
        // 0x7ABC is 31420 in decimal, the number expected in the message.
        il.AddFromResource(shell32, 0x7ABC);
        ADD_FAILURE() << "a missing resource must raise";
    } catch (const Exception& e) {
        // Finding the text at position 0 makes this a prefix check; the rest of the message is
        // left open.
        EXPECT_EQ(e.Message.rfind("Cannot load icon 31420: ", 0), 0u) << e.Message;
    }
    // The failed load must leave no entry behind.
    EXPECT_EQ(il.Count(), 1);
    HIMAGELIST h = il.Handle();
    ASSERT_TRUE(h);
    EXPECT_EQ(ImageList_GetImageCount(h), 1);
    FreeLibrary(shell32);
}
