// The form layer on the real window system (under Wine), on a small form
// built for these tests: layout and auto-size, the edit's key filter and change
// event, the hand-over of notifications to controls of other code, the way
// exceptions of handlers reach the installed exception handler while the
// message loop goes on, closing, the memo's limit, the combo box and the
// toolbar bound to actions.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/core/exception_handler.h"
#include "components/core/sysutils.h"
#include "tools/testsupport/exception_recorder.h"
#include "form_message_loop.h"
#include "stack_form.h"

namespace {

// Registers the common control classes, the toolbar's among them, before the tests run, since a
// window of an unregistered class cannot be created. The result is kept so that SetUp can report a
// failure as such, and not as a form with controls missing.
const bool kCommonControls = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
}();

// The child's window rectangle in its parent's client coordinates. MapWindowPoints takes the
// rectangle as two points, and a null source window stands for the screen: a child at 210, 330 in
// a parent whose client area starts at 200, 300 gets left 10 and top 30.
RECT ChildRect(HWND child)
{
    RECT rc{};
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

void Type(HWND wnd, const std::string& text)
{
    // Sent, not posted: the control has handled the character when the call returns, and the
    // message loop is not involved. The cast keeps characters above 127 from being sign-extended
    // into a wrong character code.
    for (char c : text) SendMessageA(wnd, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// A key filter as a field for hex digits would have: digits and backspace
// pass, letters A-F pass raised to upper case, everything else is discarded.
void HexKeyFilter(char& key)
{
    // Raising comes first, because the test below knows capitals only: 'd' becomes 'D' and passes,
    // while 'g' is left as it is and ends as 0.
    if (key >= 'a' && key <= 'f') key = static_cast<char>(key - 'a' + 'A');
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'F') || key == '\b') return;
    key = 0;
}

constexpr int kWidth = TStackForm::kClientWidth;
constexpr int kTopHeight = TStackForm::kTopHeight;
constexpr int kBottomHeight = TStackForm::kBottomHeight;

// Gives each test a form of its own, so handlers set on it, and members that some tests delete, do
// not reach the next one. A failed assertion in SetUp keeps the test body from running on a form
// without a window.
class StackFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kCommonControls);
        form = std::make_unique<TStackForm>();
        ASSERT_NE(form->Handle(), nullptr);
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<TStackForm> form;
};

// --- layout ------------------------------------------------------------------------

TEST_F(StackFormTest, FixedDialogFrameWhereItWasPut)
{
    LONG style = GetWindowLongA(form->Handle(), GWL_STYLE);
    LONG exStyle = GetWindowLongA(form->Handle(), GWL_EXSTYLE);
    // WS_CAPTION consists of two bits, one of which is WS_BORDER. Comparing with the whole mask
    // keeps a window with a mere border from passing.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);

    RECT rc{};
    GetWindowRect(form->Handle(), &rc);
    EXPECT_EQ(rc.left, TStackForm::kLeft);
    EXPECT_EQ(rc.top, TStackForm::kTop);
    EXPECT_EQ(form->Left(), TStackForm::kLeft);
    EXPECT_EQ(form->Top(), TStackForm::kTop);
    EXPECT_EQ(form->Caption(), "Stack");
    EXPECT_EQ(form->ClientWidth(), kWidth);
    EXPECT_EQ(form->ClientHeight(), TStackForm::kClientHeight); // while auto-size is off
    EXPECT_FALSE(form->Visible());
}

TEST_F(StackFormTest, TopAlignedChildrenAreStackedAcrossTheClientWidth)
{
    RECT panel = ChildRect(form->top->Handle());
    EXPECT_EQ(panel.left, 0);
    EXPECT_EQ(panel.top, 0);
    EXPECT_EQ(panel.right, kWidth);
    EXPECT_EQ(panel.bottom, kTopHeight);

    RECT bar = ChildRect(form->bar->Handle());
    EXPECT_EQ(bar.top, kTopHeight);
    EXPECT_EQ(bar.right - bar.left, kWidth);
    // Compares the real window with the height the object reports, which the tests below use in
    // their sums.
    EXPECT_EQ(bar.bottom - bar.top, form->bar->Height());

    // Fields placed by position inside the panel stay where they were put.
    RECT edit = ChildRect(form->edit->Handle());
    EXPECT_EQ(edit.left, TStackForm::kFieldLeft);
    EXPECT_EQ(edit.top, TStackForm::kEditTop);
    EXPECT_EQ(edit.right - edit.left, TStackForm::kFieldWidth);
    EXPECT_EQ(GetParent(form->edit->Handle()), form->top->Handle());
    // The foreign box was not made by a control class of the form layer, yet it must sit in the
    // panel like the edit: its notifications go to its parent window.
    EXPECT_EQ(GetParent(form->foreignBox), form->top->Handle());
}

TEST_F(StackFormTest, ToolbarButtonsHaveTheirSizeInOneRow)
{
    ASSERT_EQ(form->bar->ButtonCount(), 3);
    // Carries the right edge of the button before, so the buttons must join without a gap or an
    // overlap.
    int left = 0;
    for (int i = 0; i < 3; ++i) {
        RECT rc = form->bar->ButtonRect(form->bar->Buttons(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(rc.right - rc.left, TStackForm::kButtonWidth);
        EXPECT_EQ(rc.bottom - rc.top, TStackForm::kButtonHeight);
        EXPECT_EQ(rc.top, 0);
        EXPECT_EQ(rc.left, left);
        left = rc.right;
    }
    // Auto-size: the toolbar is as high as its row.
    EXPECT_EQ(form->bar->Height(), TStackForm::kButtonHeight);
}

TEST_F(StackFormTest, AutoSizeMakesTheClientHeightTheSumOfVisibleTopChildren)
{
    // The toolbar's height comes from its buttons, so it is measured once and used as a fixed part
    // of the sums below.
    const int toolbar = form->bar->Height();
    form->SetAutoSize(true);
    EXPECT_EQ(form->ClientHeight(), kTopHeight + toolbar);

    // The log panel comes and goes, several times without drift.
    for (int round = 0; round < 3; ++round) {
        form->bottom->Show();
        // No Pump between Show and this check: the new height must be in place when Show returns.
        // The same holds for Hide below.
        EXPECT_EQ(form->ClientHeight(), kTopHeight + toolbar + kBottomHeight);
        RECT log = ChildRect(form->bottom->Handle());
        EXPECT_EQ(log.top, kTopHeight + toolbar);
        EXPECT_EQ(log.bottom - log.top, kBottomHeight);
        EXPECT_EQ(log.right - log.left, kWidth);
        // The memo fills the log panel.
        RECT memo = ChildRect(form->memo->Handle());
        EXPECT_EQ(memo.left, 0);
        EXPECT_EQ(memo.top, 0);
        EXPECT_EQ(memo.right, kWidth);
        EXPECT_EQ(memo.bottom, kBottomHeight);

        form->bottom->Hide();
        EXPECT_EQ(form->ClientHeight(), kTopHeight + toolbar);
    }

    // Any top-aligned child counts, and a changed height is followed.
    form->bar->Hide();
    EXPECT_EQ(form->ClientHeight(), kTopHeight);
    form->bar->Show();
    form->top->SetHeight(100);
    EXPECT_EQ(form->ClientHeight(), 100 + toolbar);
    // The bar follows the panel's new lower edge, which shows that the children were stacked again
    // and not just the form made higher.
    EXPECT_EQ(ChildRect(form->bar->Handle()).top, 100);
    EXPECT_EQ(form->ClientWidth(), kWidth);
}

TEST_F(StackFormTest, WithoutAutoSizeTheHeightStaysUntilAutoSizeIsTurnedOn)
{
    const int toolbar = form->bar->Height();
    form->bottom->Show();
    EXPECT_EQ(form->ClientHeight(), TStackForm::kClientHeight);
    form->SetAutoSize(true);
    EXPECT_EQ(form->ClientHeight(), kTopHeight + toolbar + kBottomHeight);
    // A button that hides a panel: auto-size off, panel away, auto-size on.
    form->SetAutoSize(false);
    form->bottom->Hide();
    // The panel is gone but its space is still there; only turning auto-size on again takes it
    // away.
    EXPECT_EQ(form->ClientHeight(), kTopHeight + toolbar + kBottomHeight);
    form->SetAutoSize(true);
    EXPECT_EQ(form->ClientHeight(), kTopHeight + toolbar);
}

TEST_F(StackFormTest, ScalingForTheScreenResolutionKeepsTheLayoutRules)
{
    // At 144 pixels per inch: everything one and a half times as large
    // (halves round up).
    form->SetAutoSize(true);
    form->bottom->Show();
    form->ScaleBy(144, 96);
    // The expected numbers are the unscaled ones times 1.5: a client width of 200 becomes 300, a
    // panel of 90 becomes 135, one of 70 becomes 105, and a button of 60 by 52 becomes 90 by 78.
    EXPECT_EQ(form->ClientWidth(), 300);
    EXPECT_EQ(form->top->Height(), 135);
    EXPECT_EQ(form->bottom->Height(), 105);
    EXPECT_EQ(form->bar->ButtonWidth(), 90);
    EXPECT_EQ(form->bar->ButtonHeight(), 78);
    EXPECT_EQ(form->edit->Left(), 150);
    EXPECT_EQ(form->edit->Width(), 120);
    // Labels keep the size of their text; the font is the system's.
    EXPECT_EQ(form->label->Width(), TextExtent(TStackForm::kLabelCaption).cx);
    // The label's position is scaled, from 8 to 12, even though its size is not.
    EXPECT_EQ(form->label->Left(), 12);
    // Child windows of other code too.
    RECT port = ChildRect(form->foreignBox);
    EXPECT_EQ(port.left, 150);
    EXPECT_EQ(port.top, 6);
    EXPECT_EQ(port.right - port.left, 120);
    // The layout rules hold at the new size.
    const int bar = form->bar->Height();
    EXPECT_EQ(ChildRect(form->top->Handle()).right, 300);
    // The toolbar's height is read after the scaling and not computed as a multiple, since it
    // follows from its buttons.
    EXPECT_EQ(form->ClientHeight(), form->top->Height() + bar + 105);
    form->bottom->Hide();
    EXPECT_EQ(form->ClientHeight(), form->top->Height() + bar);

    // At 96 pixels per inch DoCreate changes nothing.
    TStackForm plain;
    // What DoCreate does to the sizes depends on the screen the test runs on, so the check is made
    // at 96 only.
    if (ScreenPixelsPerInch() == 96) {
        plain.DoCreate();
        EXPECT_EQ(plain.ClientWidth(), kWidth);
        EXPECT_EQ(plain.top->Height(), kTopHeight);
    }
}

TEST_F(StackFormTest, EveryControlUsesTheDefaultFont)
{
    HWND controls[] = {form->label->Handle(), form->edit->Handle(), form->combo->Handle(),
                       form->memo->Handle(), form->bar->Handle()};
    for (HWND wnd : controls) {
        // Compares font handles, not font properties: the controls must share the one font object
        // that DefaultFont returns.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(wnd, WM_GETFONT, 0, 0)), DefaultFont());
    }
    // A label is as large as its caption.
    SIZE extent = TextExtent(TStackForm::kLabelCaption);
    EXPECT_EQ(form->label->Width(), extent.cx);
    EXPECT_EQ(form->label->Height(), extent.cy);
}

// --- the edit ------------------------------------------------------------------------

TEST_F(StackFormTest, KeyPressSeesEveryTypedCharacterAndMayReplaceOrDiscardIt)
{
    // One typed character with both sides of the handler. For 'd' the handler must be given 'd',
    // unchanged, and the edit must receive the 'D' that the handler wrote back.
    struct Case {
        char typed;
        char seen;   // what the handler was given
        char passed; // what it let through, 0 when discarded
    };
    // Ctrl with a letter arrives as a character too, numbered by its place in the alphabet: C is 3
    // and V is 22. The filter therefore sees these keys and can discard them.
    const Case cases[] = {
        {'0', '0', '0'},        {'d', 'd', 'D'},
        {'A', 'A', 'A'},        {'f', 'f', 'F'},
        {'9', '9', '9'},        {'G', 'G', 0},
        {' ', ' ', 0},          {'-', '-', 0},
        {'.', '.', 0},          {'%', '%', 0},
        {'\'', '\'', 0},        {'z', 'z', 0},
        {3, 3, 0} /* Ctrl+C */, {22, 22, 0} /* Ctrl+V */,
    };
    std::vector<char> seen;
    form->edit->OnKeyPress = [&](TObject* sender, char& key) {
        EXPECT_EQ(sender, form->edit);
        seen.push_back(key);
        HexKeyFilter(key);
    };
    std::string expected;
    std::vector<char> expectedSeen;
    for (const Case& c : cases) {
        Type(form->edit->Handle(), std::string(1, c.typed));
        expectedSeen.push_back(c.seen);
        if (c.passed) expected += c.passed;
    }
    EXPECT_EQ(seen, expectedSeen);
    EXPECT_EQ(form->edit->Text(), expected);
    // Spells out what the table adds up to: '0', 'D' from 'd', 'A', 'F' from 'f' and '9'. A slip
    // in the table cannot then make both sides wrong alike.
    EXPECT_EQ(expected, "0DAF9");

    // Backspace passes the filter and deletes as usual.
    Type(form->edit->Handle(), "\b\b");
    EXPECT_EQ(form->edit->Text(), "0DA");
}

TEST_F(StackFormTest, DiscardedKeysChangeNothing)
{
    int changes = 0;
    // Set before OnChange is assigned, so that this change is not counted.
    form->edit->SetText("0D");
    form->edit->OnChange = [&](TObject*) { ++changes; };
    form->edit->OnKeyPress = [](TObject*, char& key) { key = 0; };
    Type(form->edit->Handle(), "AB12g-");
    EXPECT_EQ(form->edit->Text(), "0D");
    EXPECT_EQ(changes, 0);
}

TEST_F(StackFormTest, SetTextRaisesOnChangeAtOnceAndOnlyForADifferentText)
{
    std::vector<std::string> changes;
    form->edit->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, form->edit);
        changes.push_back(form->edit->Text());
    };
    const struct {
        // Whether this step changes the text. Case counts: "0D0A" to "0d0a" raises the event,
        // while setting "" a second time does not.
        const char* text;
        bool raises;
    } steps[] = {{"0D0A", true}, {"0D0A", false}, {"0d0a", true}, {"", true}, {"", false}, {"D", true}};
    std::vector<std::string> expected;
    for (const auto& step : steps) {
        form->edit->SetText(step.text);
        if (step.raises) expected.push_back(step.text);
        // The whole list is compared after each step, so an event that comes late, twice or with
        // the old text fails at the step that caused it.
        EXPECT_EQ(changes, expected) << "after SetText(\"" << step.text << "\")";
    }

    // Typing raises it once per change, with the new text.
    changes.clear();
    // Puts the caret behind the "D", so that the typed "0" makes "D0" wherever SetText left the
    // caret.
    SendMessageA(form->edit->Handle(), EM_SETSEL, 1, 1);
    Type(form->edit->Handle(), "0");
    Pump();
    EXPECT_EQ(changes, std::vector<std::string>{"D0"});
}

TEST_F(StackFormTest, OnChangeExceptionsReachTheCallerOfSetTextButTheHandlerWhenTyped)
{
    TExceptionRecorder recorder;
    // Fails on texts with a point, as a handler that converts the text to a number would. The text
    // is part of the message, so the recorded messages also show what the edit held at that
    // moment.
    form->edit->OnChange = [&](TObject*) {
        std::string text = form->edit->Text();
        if (text.find('.') != std::string::npos)
            throw EConvertError("'$" + text + "' is not a valid integer value");
    };
    // From code: the caller sees it (and the text is set all the same).
    EXPECT_THROW(form->edit->SetText("0."), EConvertError);
    EXPECT_EQ(form->edit->Text(), "0.");
    EXPECT_TRUE(recorder.Messages.empty());

    // Typed: the exception handler gets it, and typing goes on.
    form->edit->SetText("");
    // Posted, so that the characters come through the loop as a user's keys do. The edit starts
    // empty: the first key makes "." and the second ".1", and the handler throws for both, which
    // gives the two messages expected below.
    PostMessageA(form->edit->Handle(), WM_CHAR, '.', 1);
    PostMessageA(form->edit->Handle(), WM_CHAR, '1', 1);
    Pump();
    EXPECT_EQ(form->edit->Text(), ".1");
    EXPECT_EQ(recorder.Messages, (std::vector<std::string>{"'$.' is not a valid integer value",
                                                           "'$.1' is not a valid integer value"}));
}

TEST_F(StackFormTest, KeyPressExceptionGoesToTheHandlerDiscardsTheKeyAndTheLoopGoesOn)
{
    TExceptionRecorder recorder;
    form->edit->OnKeyPress = [](TObject*, char& key) {
        if (key == 'X') throw Exception("bad key");
    };
    for (char c : std::string("AXB")) PostMessageA(form->edit->Handle(), WM_CHAR, c, 1);
    Pump();
    // A handler that throws has the same effect on the key as one that sets it to 0: "X" is
    // missing, and "B", posted after it, arrives.
    EXPECT_EQ(form->edit->Text(), "AB");
    EXPECT_EQ(recorder.Messages, std::vector<std::string>{"bad key"});
}

TEST_F(StackFormTest, TypingThroughTheKeyboardReachesTheFilter)
{
    // The real path: a key press, translated to WM_CHAR by the loop.
    form->Show();
    Pump();
    form->edit->SetFocus();
    Pump();
    // Keys go to the window with the focus, and a desktop may refuse it; the test is then skipped,
    // as nothing about the filter could be learned.
    if (GetFocus() != form->edit->Handle()) GTEST_SKIP() << "the edit cannot take the focus here";
    std::vector<char> seen;
    form->edit->OnKeyPress = [&](TObject*, char& key) {
        seen.push_back(key);
        HexKeyFilter(key);
    };
    // Virtual key codes of letters equal the capitals' character codes, but without Shift they are
    // translated to small letters. The filter therefore sees 'd' and the edit gets 'D'. 'g' is
    // seen too and then dropped.
    for (BYTE vk : {BYTE('D'), BYTE('G'), BYTE('1')}) {
        PostMessageA(form->edit->Handle(), WM_KEYDOWN, vk, 1);
        // The two top bits mark a key that was down and is now released; the low 1 is the repeat
        // count.
        PostMessageA(form->edit->Handle(), WM_KEYUP, vk, 0xC0000001);
    }
    Pump();
    EXPECT_EQ(seen, (std::vector<char>{'d', 'g', '1'}));
    EXPECT_EQ(form->edit->Text(), "D1");
}

// --- notifications ----------------------------------------------------------------

TEST_F(StackFormTest, NotificationsOfAForeignChildReachItsRegisteredHandler)
{
    // The combo box itself sends CBN_SELCHANGE to its parent (the panel)
    // when the selection moves with the keyboard.
    SendMessageA(form->foreignBox, CB_SETCURSEL, 0, 0);
    // Drops whatever was recorded while the form was built and the first entry selected, leaving
    // only what the key press causes.
    form->foreignNotifications.clear();
    SendMessageA(form->foreignBox, WM_KEYDOWN, VK_DOWN, 0);
    Pump();
    EXPECT_EQ(SendMessageA(form->foreignBox, CB_GETCURSEL, 0, 0), 1);
    ASSERT_FALSE(form->foreignNotifications.empty());
    // Searched for, not compared with a whole list, since a combo box may send other notifications
    // around CBN_SELCHANGE.
    EXPECT_NE(std::find(form->foreignNotifications.begin(), form->foreignNotifications.end(),
                        static_cast<WORD>(CBN_SELCHANGE)),
              form->foreignNotifications.end());

    // Unregistered, it gets nothing.
    UnregisterChildHandlers(form->foreignBox);
    form->foreignNotifications.clear();
    // The selection can still move, and the box still tells its parent; only the way from the
    // parent to the handler is gone.
    SendMessageA(form->foreignBox, WM_KEYDOWN, VK_DOWN, 0);
    Pump();
    EXPECT_TRUE(form->foreignNotifications.empty());
}

TEST_F(StackFormTest, ChildrenOfTheFormItselfAndNotifyMessagesAreHandedOverToo)
{
    // For a child window the menu argument is the control's number. The 77 comes back in the
    // messages composed below.
    HWND child = CreateWindowExA(0, "BUTTON", "x", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10, form->Handle(),
                                 reinterpret_cast<HMENU>(77), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    std::vector<WORD> codes;
    RegisterCommandHandler(child, [&](WORD code) { codes.push_back(code); });
    std::vector<UINT> notifications;
    RegisterNotifyHandler(child, [&](NMHDR* header) -> LRESULT {
        notifications.push_back(header->code);
        return 42;
    });

    // BM_CLICK makes the button itself send BN_CLICKED to its parent, here the form and not a
    // panel.
    SendMessageA(child, BM_CLICK, 0, 0);
    EXPECT_EQ(codes, std::vector<WORD>{BN_CLICKED});

    NMHDR header{child, 77, static_cast<UINT>(NM_CLICK)};
    LRESULT result = SendMessageA(form->Handle(), WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&header));
    // The handler's return value must come back through the form's window procedure to the sender,
    // as some notifications are answered that way.
    EXPECT_EQ(result, 42);
    EXPECT_EQ(notifications, std::vector<UINT>{static_cast<UINT>(NM_CLICK)});

    // A handler's exception reaches the exception handler; the next
    // notification is delivered as usual.
    TExceptionRecorder recorder;
    // Takes the place of the handler registered above. codes already holds one entry, so the first
    // posted command makes it two and throws, and the second makes it three. Had both handlers
    // run, there would be five.
    RegisterCommandHandler(child, [&](WORD code) {
        codes.push_back(code);
        if (codes.size() == 2) throw std::runtime_error("handler failed");
    });
    PostMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), reinterpret_cast<LPARAM>(child));
    PostMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), reinterpret_cast<LPARAM>(child));
    Pump();
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_EQ(recorder.Messages, std::vector<std::string>{"handler failed"});

    // The handlers refer to this test's local variables, so they must be gone before the test
    // ends.
    UnregisterChildHandlers(child);
    DestroyWindow(child);
}

TEST(Form, HandlersOfChildWindowsGoWithTheirContainer)
{
    // Both variables stand outside the inner block: the handler and the checks after it need them
    // when the form no longer exists.
    int calls = 0;
    HWND child = nullptr;
    {
        TForm form;
        child = CreateWindowExA(0, "BUTTON", "x", WS_CHILD, 0, 0, 10, 10, form.Handle(), nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        RegisterCommandHandler(child, [&](WORD) { ++calls; });
        SendMessageA(child, BM_CLICK, 0, 0);
        EXPECT_EQ(calls, 1);
    }
    // The form took the button with it; its handler is gone too, so a
    // window that gets the same handle later is not mistaken for it.
    EXPECT_FALSE(IsWindow(child));
    LRESULT result = 0;
    // Asks the dispatcher directly, since no parent window is left to send to. False means that no
    // handler is known for the handle, and the counter confirms that none ran.
    EXPECT_FALSE(
        DispatchChildMessage(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(child), result));
    EXPECT_EQ(calls, 1);
}

// --- creating and closing ------------------------------------------------------------

TEST(Form, OnCreateExceptionGoesToTheHandlerAndEndsOnCreate)
{
    TExceptionRecorder recorder;
    TForm form;
    std::vector<int> steps;
    form.OnCreate = [&](TObject*) {
        steps.push_back(1);
        throw Exception("'$0.' is not a valid integer value");
        steps.push_back(2); // never reached
    };
    // Returns normally although OnCreate throws. Code that calls DoCreate therefore cannot learn
    // of the failure from an exception.
    form.DoCreate();
    EXPECT_EQ(steps, std::vector<int>{1});
    EXPECT_EQ(recorder.Messages, std::vector<std::string>{"'$0.' is not a valid integer value"});
    EXPECT_FALSE(form.Visible());
}

TEST(Form, CloseAsksOnCloseAndDoesWhatTheActionSays)
{
    // One way of closing and its result. When assign is false the action column is not read, and
    // the form acts on the value it offered.
    struct Case {
        const char* name;
        bool mainForm;
        bool assign; // handler sets the action (else leaves the default)
        TCloseAction action;
        bool visibleAfter;
        bool terminated;
    };
    // When a main form ends the application it stays visible: the terminator is called in place of
    // hiding. Only caNone keeps a main form from ending it.
    const Case cases[] = {
        {"secondary, default hides", false, false, caHide, false, false},
        {"secondary, caNone keeps it", false, true, caNone, true, false},
        {"secondary, caFree hides", false, true, caFree, false, false},
        {"main, caNone keeps it", true, true, caNone, true, false},
        {"main, default ends the application", true, false, caHide, true, true},
        {"main, caFree ends the application", true, true, caFree, true, true},
    };
    for (bool viaMessage : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (viaMessage ? " (WM_CLOSE)" : " (Close)"));
            int terminations = 0;
            // Counts the request in place of carrying it out, so that no WM_QUIT is left in the
            // queue for later tests. The terminator found here is put back at the end of each
            // pass.
            auto previous = SetApplicationTerminator([&] { ++terminations; });
            TForm form;
            form.SetMainForm(c.mainForm);
            form.Show();
            std::vector<TCloseAction> offered;
            form.OnClose = [&](TObject* sender, TCloseAction& action) {
                EXPECT_EQ(sender, &form);
                offered.push_back(action);
                if (c.assign) action = c.action;
            };
            if (viaMessage)
                SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
            else
                form.Close();
            // The handler runs once and is offered caHide, for a main form too; what caHide then
            // means is decided afterwards.
            EXPECT_EQ(offered, std::vector<TCloseAction>{caHide});
            EXPECT_EQ(form.Visible(), c.visibleAfter);
            EXPECT_EQ(terminations, c.terminated ? 1 : 0);
            // The window must outlive even caFree, as the form is a local variable here and its
            // destructor is still to run.
            EXPECT_TRUE(IsWindow(form.Handle()));
            SetApplicationTerminator(std::move(previous));
        }
    }
}

TEST(Form, MainFormCloseEndsTheMessageLoopByDefault)
{
    // Without a terminator of its own the form layer falls back to ending the message loop, which
    // is what this test looks for.
    auto previous = SetApplicationTerminator(nullptr);
    TForm form;
    form.SetMainForm(true);
    form.Show();
    SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
    MSG msg{};
    bool quit = false;
    // A loop of its own, because Pump throws WM_QUIT away. It ends when the queue is empty, so a
    // missing WM_QUIT fails the test and does not hang it.
    while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            quit = true;
        else
            DispatchMessageA(&msg);
    }
    EXPECT_TRUE(quit);
    SetApplicationTerminator(std::move(previous));
}

TEST(Form, OnCloseExceptionFromTheTitleBarGoesToTheHandlerAndTheWindowStays)
{
    TExceptionRecorder recorder;
    TForm form;
    form.Show();
    form.OnClose = [](TObject*, TCloseAction&) { throw Exception("cannot close"); };
    // Posted, so that the exception arises while the loop dispatches, where no caller could catch
    // it. Close below is called from code and must let the same exception through.
    PostMessageA(form.Handle(), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(recorder.Messages, std::vector<std::string>{"cannot close"});
    EXPECT_THROW(form.Close(), Exception);
}

// --- memo ------------------------------------------------------------------------------

TEST_F(StackFormTest, MemoAppendsLinesAndScrollsToTheEnd)
{
    form->SetAutoSize(true);
    form->bottom->Show();
    form->Show();
    TMemo* memo = form->memo;
    memo->Lines().Add("first");
    memo->Lines().Add("second");
    EXPECT_EQ(memo->Text(), "first\r\nsecond");
    EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"first", "second"}));
    for (int i = 0; i < 100; ++i) memo->Lines().Add("line " + std::to_string(i));
    Pump();
    // There are 102 lines, the last with index 101. More than 80 proves the scrolling and leaves
    // some 20 rows of room for different fonts and panel heights.
    EXPECT_GT(SendMessageA(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 80);
    // The caret sits at the very end.
    DWORD start = 0, end = 0;
    SendMessageA(memo->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // AddLine selects at the length it has counted itself, so this also checks that count against
    // the window's text.
    EXPECT_EQ(end, static_cast<DWORD>(memo->Text().size()));
    // Read-only for the user.
    Type(memo->Handle(), "zz");
    EXPECT_EQ(memo->Lines().Strings(memo->Lines().Count() - 1), "line 99");
}

TEST_F(StackFormTest, MemoKeepsItsTextWithinTheLimitDroppingWholeOldestLines)
{
    TMemo* memo = form->memo;
    EXPECT_EQ(memo->MaxTextLength(), 64 * 1024);
    // Small enough for many rounds of dropping: a line takes about 24 characters with its break,
    // so 500 lines come to some 12,000.
    memo->SetMaxTextLength(1000);
    std::vector<std::string> added;
    for (int i = 0; i < 500; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "[12:00:%03d] Sent: %d", i, i * 7);
        added.push_back(line);
        memo->Lines().Add(line);
        // Checked after each line, as going over the limit for a moment would not show at the end.
        // The assertion stops at the first line that does.
        ASSERT_LE(memo->Text().size(), 1000u) << "after line " << i;
    }
    std::vector<std::string> kept = memo->Lines().ToVector();
    ASSERT_FALSE(kept.empty());
    // The newest lines, whole and in order, up to the last one added.
    std::vector<std::string> tail(added.end() - static_cast<std::ptrdiff_t>(kept.size()), added.end());
    // As many of the last added lines as were kept: a gap, a cut line or a wrong order would make
    // the lists differ.
    EXPECT_EQ(kept, tail);
    std::string joined;
    for (size_t i = 0; i < kept.size(); ++i) joined += (i ? "\r\n" : "") + kept[i];
    // Compares the list of lines with the window's text. They are stored apart, and a wrong count
    // of removed characters would show here first.
    EXPECT_EQ(memo->Text(), joined);
    // Room is made in steps, not one line at a time.
    EXPECT_GE(memo->Text().size(), 700u);

    // A line longer than the limit keeps its end.
    std::string longLine(1500, 'a');
    // Makes 1503 characters, of which the last 1000 stay: 997 times 'a' and "END". No older line
    // fits beside them, hence the single line below.
    longLine += "END";
    memo->Lines().Add(longLine);
    EXPECT_EQ(memo->Text().size(), 1000u);
    EXPECT_EQ(memo->Text().substr(997), "END");
    EXPECT_EQ(memo->Lines().Count(), 1);
}

TEST_F(StackFormTest, MemoShowsTheBeginningOfALongLineQuickly)
{
    TMemo* memo = form->memo;
    EXPECT_EQ(memo->MaxLineLength(), 0);
    memo->SetMaxLineLength(100);
    memo->Lines().Add("short");
    // A packet of 16,000 bytes in a log line: laid out whole, the line
    // would keep the window busy for seconds.
    memo->Lines().Add("Ignored: " + std::string(16000, 'x'));
    const std::string shown = memo->Lines().Strings(1);
    // "Ignored: " has 9 characters, so 91 of the 16,000 fit into the 100. Of 16,009 in all, 15,909
    // are left out. The note itself comes on top of the 100.
    EXPECT_EQ(shown, "Ignored: " + std::string(91, 'x') + " ... (15909 more characters)");
    EXPECT_EQ(memo->Text(), "short\r\n" + shown);
    memo->Lines().Add(std::string(100, 'y'));
    // Exactly at the limit: the line is not longer than 100, so it is neither cut nor given a
    // note.
    EXPECT_EQ(memo->Lines().Strings(2), std::string(100, 'y'));
}

TEST_F(StackFormTest, MemoTextWithLineBreaksAddsOneLinePerPiece)
{
    TMemo* memo = form->memo;
    // Four pieces from one call, with each kind of break used once; the result is the index of the
    // last piece.
    EXPECT_EQ(memo->Lines().Add("a\r\nb\nc\rd"), 3);
    memo->Lines().Add("");
    // The length is given because the constructor would otherwise stop at the zero byte. Add stops
    // there itself and keeps only "e".
    memo->Lines().Add(std::string("e\0f", 3));
    EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    // The empty line shows as two breaks in a row between "d" and "e".
    EXPECT_EQ(memo->Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    memo->Lines().Clear();
    EXPECT_EQ(memo->Lines().Count(), 0);
    EXPECT_EQ(memo->Text(), "");
}

// --- combo box -----------------------------------------------------------------------

TEST_F(StackFormTest, ComboBoxOffersItsItemsAndTakesFreeText)
{
    TComboBox* box = form->combo;
    EXPECT_EQ(box->Items().ToVector(), (std::vector<std::string>{"", "one", "two", "three"}));
    EXPECT_EQ(box->Text(), "");

    // The text must equal an entry in full and in case to select it: "TWO" and "onetwo" remain as
    // free text with index -1. The empty text finds the empty first entry, so it gives 0 and not
    // -1.
    const struct {
        const char* text;
        int index;
    } cases[] = {{"two", 2}, {"TWO", -1}, {"onetwo", -1}, {"", 0}, {"three", 3}};
    for (const auto& c : cases) {
        box->SetText(c.text);
        EXPECT_EQ(box->Text(), c.text);
        EXPECT_EQ(box->ItemIndex(), c.index) << c.text;
    }

    // Typing into the box's edit part changes the text and raises OnChange.
    box->SetText("");
    int changes = 0;
    box->OnChange = [&](TObject*) { ++changes; };
    // The part one types into is a child window of the box, and characters have to be sent there.
    HWND edit = FindWindowExA(box->Handle(), nullptr, "EDIT", nullptr);
    ASSERT_NE(edit, nullptr);
    Type(edit, "{f5}");
    EXPECT_EQ(box->Text(), "{f5}");
    // One event for each of the four characters of "{f5}".
    EXPECT_EQ(changes, 4);

    // Picking an entry: OnChange sees the entry's text.
    std::string seen;
    box->OnChange = [&](TObject*) { seen = box->Text(); };
    box->SetItemIndex(0);
    SendMessageA(box->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    // A box with an edit part announces the choice before the edit part shows it, so a handler
    // that got the window's text as it stands would see the old one.
    EXPECT_EQ(seen, "one");
    EXPECT_EQ(box->Text(), "one");
}

TEST_F(StackFormTest, ADropDownListOnlyPicksItsItems)
{
    auto* box = new TComboBox(form.get(), form->top, csDropDownList);
    for (const char* item : {"None", "Odd", "Even"}) box->Items().Add(item);
    EXPECT_EQ(FindWindowExA(box->Handle(), nullptr, "EDIT", nullptr), nullptr) << "no text entry";

    const struct {
        const char* text;
        int index;
        const char* shown;
    } cases[] = {{"Even", 2, "Even"}, {"even", -1, ""}, {"Mark", -1, ""}, {"None", 0, "None"}};
    // "even" and "Mark" must clear the choice made by the case before, not leave it. "None" has to
    // stay last: it leaves index 0 selected, from where the Down key below reaches "Odd".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        box->SetText(c.text);
        EXPECT_EQ(box->ItemIndex(), c.index);
        EXPECT_EQ(box->Text(), c.shown);
    }

    // Picking an entry: OnChange sees the entry's text.
    std::string seen;
    box->OnChange = [&](TObject*) { seen = box->Text(); };
    SendMessageA(box->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(seen, "Odd");
    EXPECT_EQ(box->ItemIndex(), 1);
}

// --- toolbar and actions -------------------------------------------------------------

std::string ButtonText(TToolBar* bar, TToolButton* button)
{
    RECT unused = bar->ButtonRect(button);
    (void)unused;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        if (bar->Buttons(i) != button) continue;
        TBBUTTON tb{};
        SendMessageA(bar->Handle(), TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tb));
        char text[128] = {};
        SendMessageA(bar->Handle(), TB_GETBUTTONTEXTA, static_cast<WPARAM>(tb.idCommand),
                     reinterpret_cast<LPARAM>(text));
        return text;
    }
    return "?";
}

// The command number that the toolbar window uses for the button, or -1 when the button is not on
// this bar.
int CommandOf(TToolBar* bar, TToolButton* button)
{
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        if (bar->Buttons(i) != button) continue;
        TBBUTTON tb{};
        SendMessageA(bar->Handle(), TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tb));
        return tb.idCommand;
    }
    return -1;
}

// A click of the mouse on the button, as the toolbar sees it.
void ClickButton(TToolBar* bar, TToolButton* button)
{
    RECT rc = bar->ButtonRect(button);
    // The middle of the button, in the toolbar's client coordinates: a button from 60 to 120 is
    // hit at 90. Press and release must fall on the same button, or the toolbar sends no command.
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageA(bar->Handle(), WM_MOUSEMOVE, 0, at);
    SendMessageA(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(bar->Handle(), WM_LBUTTONUP, 0, at);
    Pump();
}

// Asks the window for the state, so that the tests can tell it apart from what the action or the
// button object says.
bool IsChecked(TToolBar* bar, TToolButton* button)
{
    return SendMessageA(bar->Handle(), TB_ISBUTTONCHECKED, static_cast<WPARAM>(CommandOf(bar, button)), 0) !=
           0;
}

bool IsEnabled(TToolBar* bar, TToolButton* button)
{
    return SendMessageA(bar->Handle(), TB_ISBUTTONENABLED, static_cast<WPARAM>(CommandOf(bar, button)), 0) !=
           0;
}

TEST_F(StackFormTest, ToolButtonsShowTheirActionsAndFollowThem)
{
    TToolBar* bar = form->bar;
    EXPECT_EQ(ButtonText(bar, form->btnFirst), "First");
    EXPECT_EQ(ButtonText(bar, form->btnSecond), "Second action");
    EXPECT_EQ(ButtonText(bar, form->btnToggle), "Toggle");

    form->acSecond->SetCaption("Save");
    // The new caption has to pass from the action through the button into the window; the check
    // after the next one asks the button object in between.
    EXPECT_EQ(ButtonText(bar, form->btnSecond), "Save");
    EXPECT_EQ(form->btnSecond->Caption(), "Save");

    form->acFirst->SetEnabled(false);
    EXPECT_FALSE(IsEnabled(bar, form->btnFirst));
    // The neighbour stays enabled, which shows that the change reached the right command number.
    EXPECT_TRUE(IsEnabled(bar, form->btnSecond));
    form->acFirst->SetEnabled(true);
    EXPECT_TRUE(IsEnabled(bar, form->btnFirst));

    form->acToggle->SetChecked(true);
    EXPECT_TRUE(IsChecked(bar, form->btnToggle));
    form->acToggle->SetChecked(false);
    EXPECT_FALSE(IsChecked(bar, form->btnToggle));

    // The pictures are those of the list, in order.
    for (int i = 0; i < 3; ++i) {
        TBBUTTON tb{};
        SendMessageA(bar->Handle(), TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tb));
        EXPECT_EQ(tb.iBitmap, i);
    }
    EXPECT_EQ(form->bar->Images(), form->images->Handle());
    EXPECT_EQ(ImageList_GetImageCount(form->images->Handle()), 3);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(form->bar->Images(), &cx, &cy);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);

    // The toolbar lets go of a list that is destroyed before it.
    delete form->images;
    // The pointer is a member of the form and would otherwise point to the deleted list for the
    // rest of the test.
    form->images = nullptr;
    EXPECT_EQ(form->bar->Images(), nullptr);
    // The window keeps its own copy of the list's handle, so both the object and the window must
    // have let go of it.
    EXPECT_EQ(SendMessageA(bar->Handle(), TB_GETIMAGELIST, 0, 0), 0);
}

TEST_F(StackFormTest, ClickingAButtonExecutesItsActionAfterItsUpdate)
{
    form->Show();
    Pump();
    std::vector<std::string> events;
    // Stands for a condition of the program that OnUpdate looks up whenever it is asked.
    bool portSelected = false;
    form->acFirst->OnUpdate = [&](TObject*) {
        events.push_back("update");
        form->acFirst->SetEnabled(portSelected);
    };
    form->acFirst->OnExecute = [&](TObject* sender) {
        EXPECT_EQ(sender, form->acFirst);
        events.push_back("execute");
    };

    // Disabled by its update: nothing runs.
    ClickButton(form->bar, form->btnFirst);
    // The click updates the action first; the update disables it, and so OnExecute is not run.
    EXPECT_EQ(events, std::vector<std::string>{"update"});
    EXPECT_FALSE(IsEnabled(form->bar, form->btnFirst));
    ClickButton(form->bar, form->btnFirst); // a disabled button sends nothing
    EXPECT_EQ(events, std::vector<std::string>{"update"});

    portSelected = true;
    // Needed because the button is disabled now and its clicks no longer lead to an update. The
    // event this call records is cleared before the click.
    form->acFirst->Update();
    events.clear();
    ClickButton(form->bar, form->btnFirst);
    EXPECT_EQ(events, (std::vector<std::string>{"update", "execute"}));
}

TEST_F(StackFormTest, ToggleButtonShowsCheckedAndCanBeRaisedAgain)
{
    form->Show();
    form->SetAutoSize(true);
    Pump();
    const int base = form->ClientHeight();
    std::vector<bool> checkedInHandler;
    // A check button that shows and hides a panel.
    form->acToggle->OnExecute = [&](TObject*) {
        // The action has already changed its state when the handler runs, so the handler can use
        // Checked() as the state wanted: true on the first click, false on the second.
        checkedInHandler.push_back(form->acToggle->Checked());
        form->SetAutoSize(false);
        form->bottom->SetVisible(form->acToggle->Checked());
        form->SetAutoSize(true);
    };
    ClickButton(form->bar, form->btnToggle);
    EXPECT_TRUE(form->acToggle->Checked());
    EXPECT_TRUE(IsChecked(form->bar, form->btnToggle));
    EXPECT_TRUE(form->btnToggle->Down());
    EXPECT_EQ(form->ClientHeight(), base + kBottomHeight);

    ClickButton(form->bar, form->btnToggle);
    EXPECT_FALSE(form->acToggle->Checked());
    EXPECT_FALSE(IsChecked(form->bar, form->btnToggle));
    EXPECT_EQ(form->ClientHeight(), base);
    EXPECT_EQ(checkedInHandler, (std::vector<bool>{true, false}));

    // An action that refuses (disabled by its update) leaves the button as
    // the action is, although the control toggles itself on the click.
    form->acToggle->OnUpdate = [&](TObject*) { form->acToggle->SetEnabled(false); };
    // Enabled again, action and button both, so that the click gets as far as the update, which
    // then refuses it.
    form->acToggle->SetEnabled(true);
    form->btnToggle->SetEnabled(true);
    form->acToggle->SetChecked(false);
    ClickButton(form->bar, form->btnToggle);
    // The toolbar window pressed the button in by itself on the click; it must have been set back
    // from the action, which did not change.
    EXPECT_FALSE(IsChecked(form->bar, form->btnToggle));
    EXPECT_FALSE(form->acToggle->Checked());
}

TEST_F(StackFormTest, ActionExceptionFromAClickGoesToTheHandlerAndButtonsStillWork)
{
    TExceptionRecorder recorder;
    form->Show();
    Pump();
    int saves = 0;
    form->acSecond->OnExecute = [&](TObject*) {
        // Only the first run throws. A count of 2 with one message shows that the second click was
        // carried out after the failure.
        if (++saves == 1) throw Exception("Failed to set data for 'EOP_In'");
    };
    ClickButton(form->bar, form->btnSecond);
    ClickButton(form->bar, form->btnSecond);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(recorder.Messages, std::vector<std::string>{"Failed to set data for 'EOP_In'"});
}

TEST_F(StackFormTest, ButtonsWithoutActionRunOnClickAndDropADestroyedAction)
{
    int clicks = 0;
    auto* extra = new TToolButton(form.get(), form->bar);
    extra->SetCaption("Extra");
    extra->OnClick = [&](TObject*) { ++clicks; };
    EXPECT_EQ(form->bar->ButtonCount(), 4);
    form->Show();
    Pump();
    // The fourth button lies beyond the client width; click it directly.
    SendMessageA(form->bar->Handle(), TB_PRESSBUTTON, CommandOf(form->bar, extra), TRUE);
    // The command a click would cause, sent to the toolbar's parent with the toolbar as the sender
    // and the button's number in the low word.
    SendMessageA(form->bar->Parent()->Handle(), WM_COMMAND,
                 MAKEWPARAM(CommandOf(form->bar, extra), BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->bar->Handle()));
    EXPECT_EQ(clicks, 1);
    delete extra;
    // A deleted button takes itself off the bar, in the middle of the form's life.
    EXPECT_EQ(form->bar->ButtonCount(), 3);

    delete form->acSecond;
    form->acSecond = nullptr;
    EXPECT_EQ(form->btnSecond->Action(), nullptr);
    ClickButton(form->bar, form->btnSecond); // nothing left to run, nothing breaks
    // The caption last taken from the action stays on the button when the action is gone.
    EXPECT_EQ(ButtonText(form->bar, form->btnSecond), "Second action");
}

TEST_F(StackFormTest, ButtonTooltipsShowTheWholeCaption)
{
    HWND tips = reinterpret_cast<HWND>(SendMessageA(form->bar->Handle(), TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    // The question a tooltip window asks when it is about to appear. The button is named by its
    // command number, and the answer comes back as a pointer in lpszText.
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = tips;
    info.hdr.idFrom = static_cast<UINT_PTR>(CommandOf(form->bar, form->btnSecond));
    info.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "Second action");

    // Tooltips ask in one of two forms, narrow or wide, so both must be answered. Only the code
    // and the type of the text differ.
    NMTTDISPINFOW wide{};
    wide.hdr = info.hdr;
    wide.hdr.code = TTN_GETDISPINFOW;
    SendMessageA(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    // Stops here on a null pointer, from which the string below must not be built.
    ASSERT_NE(wide.lpszText, nullptr);
    EXPECT_EQ(std::wstring(wide.lpszText), L"Second action");
}

// --- keyboard navigation ---------------------------------------------------------------

TEST_F(StackFormTest, TabMovesTheFocusThroughTheFields)
{
    form->Show();
    Pump();
    form->edit->SetFocus();
    Pump();
    if (GetFocus() != form->edit->Handle()) GTEST_SKIP() << "the edit cannot take the focus here";
    // Posted, so that Pump passes it to the form's dialog keys before the edit could receive it.
    PostMessageA(form->edit->Handle(), WM_KEYDOWN, VK_TAB, 1);
    Pump();
    HWND focus = GetFocus();
    // A combo box with an edit part hands the focus on to that child window, so either of the two
    // counts as the combo box.
    EXPECT_TRUE(focus == form->combo->Handle() || IsChild(form->combo->Handle(), focus));
}

} // namespace
