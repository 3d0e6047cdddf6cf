// The application object under Wine: the error box, the message loop with
// its idle notification, action updates of visible windows, termination.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "components/ui/action.h"
#include "components/ui/application_win.h"
#include "components/core/exception_handler.h"
#include "components/core/sysutils.h"

namespace {

struct BoxCall {
    std::string text, caption;
    UINT type;
};

// A window whose procedure runs a callback for every WM_APP message.
class TestWindow {
public:
    explicit TestWindow(bool messageOnly = true, std::function<void(WPARAM)> onApp = nullptr)
        : onApp_(std::move(onApp))
    {
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "SerWedgeAppTestWindow";
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        wnd_ = CreateWindowExA(0, "SerWedgeAppTestWindow", "test", messageOnly ? 0 : WS_OVERLAPPEDWINDOW, 10,
                               10, 200, 100, messageOnly ? HWND_MESSAGE : nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TestWindow()
    {
        if (IsWindow(wnd_)) DestroyWindow(wnd_);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND Handle() const { return wnd_; }
    int appMessages = 0;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
        if (self && msg == WM_APP) {
            ++self->appMessages;
            if (self->onApp_) self->onApp_(wp);
            return 0;
        }
        return DefWindowProcA(wnd, msg, wp, lp);
    }
    HWND wnd_;
    std::function<void(WPARAM)> onApp_;
};

constexpr WPARAM kTerminate = 1;
constexpr WPARAM kPing = 2;

// Sends window a message from another thread. The call returns once the
// window's thread has taken the message, which it does only when it looks
// for messages: a loop that idles instead of waiting shows as idle
// notifications before the ping.
std::thread PingFromAnotherThread(HWND window)
{
    return std::thread([window] { SendMessageA(window, WM_APP, kPing, 0); });
}

} // namespace

TEST(Application, ErrorBoxTextCaptionAndStyle)
{
    TApplication app;
    app.Title = "Rivodu do zidodare converter";
    std::vector<BoxCall> calls;
    app.MessageBoxFunction = [&](HWND, const std::string& text, const std::string& caption, UINT type) {
        calls.push_back({text, caption, type});
        return IDOK;
    };
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "abc."}, {"abc.", "abc."}, {"x!", "x!"}, {"x,", "x,"}, {"x/", "x/."}, {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        calls.clear();
        app.HandleException(Exception(message));
        ASSERT_EQ(calls.size(), 1u) << message;
        EXPECT_EQ(calls[0].text, shown) << message;
        EXPECT_EQ(calls[0].caption, "Rivodu do zidodare converter");
        EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_ICONERROR | MB_OK));
    }
    // A failing box does not pass its failure on.
    app.MessageBoxFunction = [](HWND, const std::string&, const std::string&, UINT) -> int {
        throw Exception("box failed");
    };
    EXPECT_NO_THROW(app.HandleException(Exception("x")));
}

TEST(Application, InitializeRoutesEscapedExceptionsToTheBox)
{
    TApplication app;
    app.Title = std::string("Title"); // (a literal trips a false -Wrestrict of GCC 12 at -O3)
    std::vector<std::string> shown;
    app.MessageBoxFunction = [&](HWND, const std::string& text, const std::string&, UINT) {
        shown.push_back(text);
        return IDOK;
    };
    const TExceptionHandler previous = SetExceptionHandler(nullptr);
    app.Initialize();
    HandleException(Exception("from a handler"));
    try {
        throw 42;
    } catch (...) {
        HandleCurrentException();
    }

    // An exception that leaves an idle handler reaches the box and the loop
    // goes on to the next message.
    TestWindow win(true, [&](WPARAM wp) {
        if (wp == kTerminate) app.Terminate();
    });
    TApplicationEvents events(nullptr, &app);
    int idles = 0;
    events.OnIdle = [&](TObject*, bool&) {
        if (++idles == 1) {
            PostMessageA(win.Handle(), WM_APP, kTerminate, 0);
            throw Exception("idle failed");
        }
    };
    app.Run();
    SetExceptionHandler(previous);

    const std::vector<std::string> expected = {"from a handler.", "Unknown exception.", "idle failed."};
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(app.Terminated());
}

// Idle comes once after a burst of messages has been handled and not again
// while nothing arrives; then Terminate ends Run.
TEST(Application, IdleOncePerBurstAndNotWhileNothingArrives)
{
    constexpr int kBurst = 50;
    TApplication app;
    TestWindow win(true, [&](WPARAM wp) {
        if (wp == kTerminate) app.Terminate();
    });
    TApplicationEvents first(nullptr, &app), second(nullptr, &app);
    std::vector<std::string> log;
    std::thread terminator;
    first.OnIdle = [&](TObject* sender, bool& done) {
        EXPECT_EQ(sender, &first);
        EXPECT_TRUE(done);
        log.push_back("idle after " + std::to_string(win.appMessages));
        if (log.size() == 1) {
            for (int i = 0; i < kBurst; ++i) PostMessageA(win.Handle(), WM_APP, 0, 0);
        } else if (log.size() == 2) {
            // Nothing arrives until the loop waits and takes the ping; the
            // idle after it terminates.
            terminator = PingFromAnotherThread(win.Handle());
        } else if (log.size() == 3) {
            PostMessageA(win.Handle(), WM_APP, kTerminate, 0);
        }
    };
    int secondCalls = 0;
    second.OnIdle = [&](TObject*, bool&) { ++secondCalls; };

    app.Run();
    terminator.join();

    const std::vector<std::string> expected = {"idle after 0", "idle after 50", "idle after 51"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(secondCalls, 3) << "every TApplicationEvents gets the idle notification";
    EXPECT_EQ(app.IdleCount(), 3u);
    EXPECT_EQ(win.appMessages, kBurst + 2);
    EXPECT_TRUE(app.Terminated());
}

// Another thread's SendMessage (the way a serial port's event reaches the
// main thread) is handled while the loop waits, and idle follows it.
TEST(Application, IdleFollowsAMessageSentFromAnotherThread)
{
    TApplication app;
    TestWindow win(true, [&](WPARAM wp) {
        if (wp == kTerminate) app.Terminate();
    });
    TApplicationEvents events(nullptr, &app);
    std::vector<int> seen;
    std::thread sender;
    events.OnIdle = [&](TObject*, bool&) {
        seen.push_back(win.appMessages);
        if (seen.size() == 1) sender = PingFromAnotherThread(win.Handle());
        if (seen.size() == 2) PostMessageA(win.Handle(), WM_APP, kTerminate, 0);
    };
    app.Run();
    sender.join();
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST(Application, DoneFalseAsksForIdleAgainWithoutWaiting)
{
    TApplication app;
    TestWindow win(true, [&](WPARAM wp) {
        if (wp == kTerminate) app.Terminate();
    });
    TApplicationEvents events(nullptr, &app);
    int idles = 0;
    std::thread terminator;
    events.OnIdle = [&](TObject*, bool& done) {
        ++idles;
        done = idles > 3;
        if (idles == 4) terminator = PingFromAnotherThread(win.Handle()); // now it waits
        if (idles == 5) PostMessageA(win.Handle(), WM_APP, kTerminate, 0);
    };
    app.Run();
    terminator.join();
    EXPECT_EQ(idles, 5);
    EXPECT_EQ(win.appMessages, 2);
}

TEST(Application, ActionListsOfVisibleWindowsAreUpdatedAfterIdle)
{
    struct IdleClient final : IActionClient {
        void ActionChanged(TAction*) override {}
        void ActionDestroying(TAction*) override {}
    } button;

    TApplication app;
    TestWindow shown(false), hidden(false);
    ShowWindow(shown.Handle(), SW_SHOWNOACTIVATE);
    TActionList visibleList, hiddenList;
    TAction a, b;
    a.SetActionList(&visibleList);
    b.SetActionList(&hiddenList);
    a.RegisterClient(&button);
    b.RegisterClient(&button);
    int aUpdates = 0, bUpdates = 0;
    a.OnUpdate = [&](TObject*) { ++aUpdates; };
    b.OnUpdate = [&](TObject*) { ++bUpdates; };
    app.RegisterActionList(&visibleList, shown.Handle());
    app.RegisterActionList(&hiddenList, hidden.Handle());

    TApplicationEvents events(nullptr, &app);
    std::vector<int> updatesSeenAtIdle;
    events.OnIdle = [&](TObject*, bool& done) {
        updatesSeenAtIdle.push_back(aUpdates);
        if (updatesSeenAtIdle.size() == 2) done = false; // no updates after this one
        // A message arrives during idle, so the wait ends at once.
        PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    };
    // Steps of the loop until n more idle notifications have come.
    auto runIdles = [&](unsigned long n) {
        const unsigned long target = app.IdleCount() + n;
        while (app.IdleCount() < target) app.HandleMessage();
    };
    app.ProcessMessages(); // painting and the like from showing the window
    runIdles(3);
    EXPECT_EQ(updatesSeenAtIdle, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(aUpdates, 2);
    EXPECT_EQ(bUpdates, 0) << "the window of this list is hidden";

    ShowWindow(hidden.Handle(), SW_SHOWNOACTIVATE);
    runIdles(1);
    EXPECT_EQ(bUpdates, 1);
    app.ProcessMessages();

    a.UnregisterClient(&button);
    b.UnregisterClient(&button);
}

TEST(Application, DestroyedActionListIsForgotten)
{
    TApplication app;
    TestWindow shown(false);
    ShowWindow(shown.Handle(), SW_SHOWNOACTIVATE);
    auto* list = new TActionList;
    app.RegisterActionList(list, shown.Handle());
    ASSERT_EQ(app.ActionListCount(), 1u);
    delete list;
    EXPECT_EQ(app.ActionListCount(), 0u);
    TApplicationEvents events(nullptr, &app);
    events.OnIdle = [&](TObject*, bool&) { PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0); };
    app.ProcessMessages();
    while (app.IdleCount() == 0) app.HandleMessage(); // would touch the freed list
    app.ProcessMessages();
}

TEST(Application, TerminateBeforeRunAndProcessMessages)
{
    TApplication app;
    TestWindow win(true);
    for (int i = 0; i < 5; ++i) PostMessageA(win.Handle(), WM_APP, 0, 0);
    app.ProcessMessages();
    EXPECT_EQ(win.appMessages, 5);
    EXPECT_EQ(app.IdleCount(), 0u) << "ProcessMessages raises no idle";
    app.Terminate();
    app.Run(); // returns at once
    EXPECT_TRUE(app.Terminated());
    // The quit message was consumed; a new loop elsewhere is not disturbed.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST(Application, DestroyingTheMainFormEndsRun)
{
    TApplication app;
    TestWindow main(false);
    app.ShowMainForm = false;
    app.SetMainForm(main.Handle());
    TApplicationEvents events(nullptr, &app);
    events.OnIdle = [&](TObject*, bool&) {
        EXPECT_FALSE(IsWindowVisible(main.Handle())) << "ShowMainForm false: not shown";
        DestroyWindow(main.Handle());
    };
    app.Run();
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(app.MainFormHandle(), nullptr);
}

TEST(Application, ShowMainFormShowsItWhenRunStarts)
{
    TApplication app;
    TestWindow main(false);
    app.SetMainForm(main.Handle());
    bool visibleAtIdle = false;
    TApplicationEvents events(nullptr, &app);
    events.OnIdle = [&](TObject*, bool&) {
        visibleAtIdle = IsWindowVisible(main.Handle()) != FALSE;
        app.Terminate();
    };
    app.Run();
    EXPECT_TRUE(visibleAtIdle);
    app.SetMainForm(nullptr);
}

TEST(Application, MinimizeWithoutHandlerMinimizes)
{
    TApplication app;
    TestWindow main(false);
    app.SetMainForm(main.Handle());
    ShowWindow(main.Handle(), SW_SHOWNOACTIVATE);
    SendMessageA(main.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(main.Handle()));
    app.SetMainForm(nullptr);
}
