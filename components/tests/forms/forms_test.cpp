// The form layer on the real window system (under Wine): layout and
// auto-size with the main window's layout, the edit's key filter and change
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

#include "components/exception_handler.h"
#include "components/sysutils.h"
#include "demo_form.h"

namespace {

// Runs once during static initialization, before a test creates a form. The toolbar's window class
// comes from the common controls library, so SetUp stops a test at once when this is false.
const bool kCommonControls = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
}();

// Handles what is waiting, the way the application's loop does.
void Pump()
{
    MSG msg;
    // Ends when the queue is empty instead of waiting, so a test goes on as soon as the posted
    // messages are handled.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A quit message is taken out of the queue and dropped. It neither ends the draining early
        // nor stays behind for a later test in the same thread.
        if (msg.message == WM_QUIT) continue;
        // Must come before the translation: a message the form layer has used up, such as Tab
        // moving the focus, must not be dispatched a second time.
        if (IsFormDialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Records what reaches the exception handler for the life of a test.
class ExceptionRecorder {
public:
    // The installed handler holds this, so the recorder has to stay where it is until its
    // destructor has put the former handler back.
    ExceptionRecorder()
    {
        previous_ = SetExceptionHandler([this](const std::exception& e) { messages.push_back(e.what()); });
    }
    // Restores the handler that SetExceptionHandler returned, so recorders undo themselves in
    // reverse order when their lifetimes are nested.
    ~ExceptionRecorder() { SetExceptionHandler(std::move(previous_)); }
    // The what() texts in the order of arrival; empty means that no exception reached the handler.
    std::vector<std::string> messages;

private:
    TExceptionHandler previous_;
};

// The child's outer rectangle in the client coordinates of its direct parent. For a field on
// Panel1 that is relative to the panel, not to the form, so edEOP_in gives left 186 and top 31 as
// they were set.
RECT ChildRect(HWND child)
{
    RECT rc{};
    GetWindowRect(child, &rc);
    // GetWindowRect answers in screen coordinates. A null source window stands for the screen, and
    // the rectangle is passed as its two corner points, hence the count of 2.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Sends the characters straight to the window procedure, past the queue and the loop, so their
// effect is complete on return. No key-down messages are involved; tests that need the loop post
// their messages instead.
void Type(HWND wnd, const std::string& text)
{
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended into a large
    // WPARAM.
    for (char c : text) SendMessageA(wnd, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// The filter of the end-of-packet field: hex digits (lower case raised),
// backspace, '%', apostrophe and '.'; everything else is discarded.
void HexKeyFilter(char& key)
{
    // Raises all letters, not just the hex digits: 'd' becomes 'D' and passes the next line, while
    // 'z' becomes 'Z' and falls through to the end. The raised letter stays in key, which is how
    // the edit gets it.
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'F')) return;
    if (key == 8 || key == '%' || key == '\'' || key == '.') return;
    // Zero tells the edit to discard the character. Control characters such as 3 and 22 end here
    // too; backspace, which is 8, has been let through above.
    key = 0;
}

// Gives each test a form of its own, so handlers, auto-size and texts set by one test don't reach
// the next. The form starts hidden and unscaled, since neither Show nor DoCreate is called here;
// tests that need focus or a visible window show it themselves.
class DemoFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the bodies can use form
        // and its handle without checking them.
        ASSERT_TRUE(kCommonControls);
        form = std::make_unique<TDemoForm>();
        ASSERT_NE(form->Handle(), nullptr);
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<TDemoForm> form;
};

// --- layout ------------------------------------------------------------------------

TEST_F(DemoFormTest, FixedDialogFrameAtTheDesignPosition)
{
    LONG style = GetWindowLongA(form->Handle(), GWL_STYLE);
    LONG exStyle = GetWindowLongA(form->Handle(), GWL_EXSTYLE);
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole mask is
    // needed because a window with just one of them would pass a plain truth test.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);

    RECT rc{};
    GetWindowRect(form->Handle(), &rc);
    // The position is checked twice, at the window itself and through the form's own getters, so
    // that the two cannot drift apart.
    EXPECT_EQ(rc.left, 656);
    EXPECT_EQ(rc.top, 209);
    EXPECT_EQ(form->Left(), 656);
    EXPECT_EQ(form->Top(), 209);
    EXPECT_EQ(form->Caption(), "Rivodu do zidodare");
    EXPECT_EQ(form->ClientWidth(), 263);
    EXPECT_EQ(form->ClientHeight(), 343); // design height while auto-size is off
    EXPECT_FALSE(form->Visible());
}

TEST_F(DemoFormTest, TopAlignedChildrenAreStackedAcrossTheClientWidth)
{
    RECT panel = ChildRect(form->Panel1->Handle());
    EXPECT_EQ(panel.left, 0);
    EXPECT_EQ(panel.top, 0);
    EXPECT_EQ(panel.right, 263);
    EXPECT_EQ(panel.bottom, 83);

    RECT bar = ChildRect(form->tbarMain->Handle());
    // The bar starts where the panel ends: heights add up from the top, and the panel takes 0 to
    // 83.
    EXPECT_EQ(bar.top, 83);
    EXPECT_EQ(bar.right - bar.left, 263);
    EXPECT_EQ(bar.bottom - bar.top, form->tbarMain->Height());

    // Fields placed by position inside the panel stay where they were put.
    RECT edit = ChildRect(form->edEOP_in->Handle());
    EXPECT_EQ(edit.left, 186);
    EXPECT_EQ(edit.top, 31);
    EXPECT_EQ(edit.right - edit.left, 69);
    // Both fields have the panel as parent, not the form. Their notifications therefore go to the
    // panel, which has to pass them on.
    EXPECT_EQ(GetParent(form->edEOP_in->Handle()), form->Panel1->Handle());
    EXPECT_EQ(GetParent(form->pbIn), form->Panel1->Handle());
}

TEST_F(DemoFormTest, ToolbarButtonsAre107By52InOneRow)
{
    // The loop below would ask for buttons that don't exist if there were fewer, so this one ends
    // the test.
    ASSERT_EQ(form->tbarMain->ButtonCount(), 3);
    int left = 0;
    for (int i = 0; i < 3; ++i) {
        RECT rc = form->tbarMain->ButtonRect(form->tbarMain->Buttons(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(rc.right - rc.left, 107);
        EXPECT_EQ(rc.bottom - rc.top, 52);
        EXPECT_EQ(rc.top, 0);
        // Each button has to begin where the last one ended: 0, 107 and 214. The third ends at
        // 321, beyond the client width of 263, and still must not wrap into a second row.
        EXPECT_EQ(rc.left, left);
        left = rc.right;
    }
    // Auto-size: the toolbar is as high as its row.
    EXPECT_EQ(form->tbarMain->Height(), 52);
}

TEST_F(DemoFormTest, AutoSizeMakesTheClientHeightTheSumOfVisibleTopChildren)
{
    // Read from the control, so the sums below follow the toolbar's real height. With a row of 52
    // they are 135 without the log panel and 293 with it.
    const int toolbar = form->tbarMain->Height();
    form->SetAutoSize(true);
    // The design height of 343 is given up as soon as auto-size is turned on; the hidden log panel
    // doesn't count.
    EXPECT_EQ(form->ClientHeight(), 83 + toolbar);

    // The log panel comes and goes, several times without drift.
    for (int round = 0; round < 3; ++round) {
        form->panLog->Show();
        EXPECT_EQ(form->ClientHeight(), 83 + toolbar + 158);
        RECT log = ChildRect(form->panLog->Handle());
        // The log panel comes below the toolbar, at 83 plus the toolbar's height, each time it
        // returns.
        EXPECT_EQ(log.top, 83 + toolbar);
        EXPECT_EQ(log.bottom - log.top, 158);
        EXPECT_EQ(log.right - log.left, 263);
        // The memo fills the log panel.
        RECT memo = ChildRect(form->memLog->Handle());
        EXPECT_EQ(memo.left, 0);
        EXPECT_EQ(memo.top, 0);
        EXPECT_EQ(memo.right, 263);
        EXPECT_EQ(memo.bottom, 158);

        form->panLog->Hide();
        EXPECT_EQ(form->ClientHeight(), 83 + toolbar);
    }

    // Any top-aligned child counts, and a changed height is followed.
    form->tbarMain->Hide();
    // With the toolbar and the log panel both hidden, Panel1 alone is left.
    EXPECT_EQ(form->ClientHeight(), 83);
    form->tbarMain->Show();
    form->Panel1->SetHeight(100);
    // The panel grows from 83 to 100, so the toolbar moves down to 100 and the form grows by the
    // same 17 pixels. The width is not touched by auto-size.
    EXPECT_EQ(form->ClientHeight(), 100 + toolbar);
    EXPECT_EQ(ChildRect(form->tbarMain->Handle()).top, 100);
    EXPECT_EQ(form->ClientWidth(), 263);
}

TEST_F(DemoFormTest, WithoutAutoSizeTheHeightStaysUntilAutoSizeIsTurnedOn)
{
    const int toolbar = form->tbarMain->Height();
    form->panLog->Show();
    // Showing a child doesn't change the height while auto-size is off: 343 stays, although the
    // visible children need 293.
    EXPECT_EQ(form->ClientHeight(), 343);
    form->SetAutoSize(true);
    // Turning auto-size on applies the sum at once, with no further change to a child.
    EXPECT_EQ(form->ClientHeight(), 83 + toolbar + 158);
    // What the log button does: auto-size off, panel away, auto-size on.
    form->SetAutoSize(false);
    form->panLog->Hide();
    // The form keeps the height it had when auto-size was turned off, not its design height.
    EXPECT_EQ(form->ClientHeight(), 83 + toolbar + 158);
    form->SetAutoSize(true);
    EXPECT_EQ(form->ClientHeight(), 83 + toolbar);
}

TEST_F(DemoFormTest, ScalingForTheScreenResolutionKeepsTheLayoutRules)
{
    // At 144 pixels per inch: everything one and a half times as large
    // (halves round up).
    form->SetAutoSize(true);
    form->panLog->Show();
    form->ScaleBy(144, 96);
    // 263 times 1.5 is 394.5, which gives 395. In the same way 83 becomes 125, 107 becomes 161 and
    // 69 becomes 104, while 158, 52 and 186 scale to the whole numbers 237, 78 and 279.
    EXPECT_EQ(form->ClientWidth(), 395);
    EXPECT_EQ(form->Panel1->Height(), 125);
    EXPECT_EQ(form->panLog->Height(), 237);
    EXPECT_EQ(form->tbarMain->ButtonWidth(), 161);
    EXPECT_EQ(form->tbarMain->ButtonHeight(), 78);
    EXPECT_EQ(form->edEOP_in->Left(), 279);
    EXPECT_EQ(form->edEOP_in->Width(), 104);
    // Labels keep the size of their text; the font is the system's.
    EXPECT_EQ(form->Label2->Width(), TextExtent("End-of-packet from COM (hex)").cx);
    // The label's position is scaled, from 8 to 12, though its size comes from the text and not
    // from the factor.
    EXPECT_EQ(form->Label2->Left(), 12);
    // Child windows of other code too.
    RECT port = ChildRect(form->pbIn);
    EXPECT_EQ(port.left, 279);
    EXPECT_EQ(port.top, 6);
    EXPECT_EQ(port.right - port.left, 104);
    // The layout rules hold at the new size.
    const int bar = form->tbarMain->Height();
    // The panel must span the new client width of 395, so alignment has to use the scaled width.
    EXPECT_EQ(ChildRect(form->Panel1->Handle()).right, 395);
    // The sum uses heights already rounded one by one. Scaling the old total instead could differ
    // by a pixel.
    EXPECT_EQ(form->ClientHeight(), form->Panel1->Height() + bar + 237);
    form->panLog->Hide();
    EXPECT_EQ(form->ClientHeight(), form->Panel1->Height() + bar);

    // At 96 pixels per inch DoCreate changes nothing.
    TDemoForm plain;
    // On a screen with another resolution DoCreate would scale the form and the design sizes below
    // would not hold, so this part is left out there.
    if (ScreenPixelsPerInch() == 96) {
        plain.DoCreate();
        EXPECT_EQ(plain.ClientWidth(), 263);
        EXPECT_EQ(plain.Panel1->Height(), 83);
    }
}

TEST_F(DemoFormTest, EveryControlUsesTheDefaultFont)
{
    // A mix of label, edit, combo box, memo and toolbar, since each kind of control has to be
    // given its font by itself.
    HWND controls[] = {form->Label1->Handle(), form->Label2->Handle(), form->edEOP_in->Handle(),
                       form->cbxEOP_out->Handle(), form->memLog->Handle(), form->tbarMain->Handle()};
    for (HWND wnd : controls) {
        // Compares the handles, so the controls must share the one default font and not merely use
        // one that looks alike.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(wnd, WM_GETFONT, 0, 0)), DefaultFont());
    }
    // A label is as large as its caption.
    SIZE extent = TextExtent("End-of-packet from COM (hex)");
    EXPECT_EQ(form->Label2->Width(), extent.cx);
    // The longest label must end before the field at 186 begins, or the two would overlap.
    EXPECT_LT(form->Label2->Left() + form->Label2->Width(), form->edEOP_in->Left());
}

// --- the edit ------------------------------------------------------------------------

TEST_F(DemoFormTest, KeyPressSeesEveryTypedCharacterAndMayReplaceOrDiscardIt)
{
    struct Case {
        char typed;
        char seen; // what the handler was given
        char passed; // what it let through, 0 when discarded
    };
    // Ctrl+C and Ctrl+V reach an edit as the characters 3 and 22. The handler sees them like
    // letters, and a filter that discards them also stops the copy and the paste.
    const Case cases[] = {
        {'0', '0', '0'}, {'d', 'd', 'D'}, {'A', 'A', 'A'}, {'f', 'f', 'F'}, {'9', '9', '9'},
        {'G', 'G', 0},   {' ', ' ', 0},   {'-', '-', 0},   {'.', '.', '.'}, {'%', '%', '%'},
        {'\'', '\'', '\''}, {'z', 'z', 0}, {3, 3, 0} /* Ctrl+C */, {22, 22, 0} /* Ctrl+V */,
    };
    std::vector<char> seen;
    form->edEOP_in->OnKeyPress = [&](TObject* sender, char& key) {
        EXPECT_EQ(sender, form->edEOP_in);
        // Recorded before the filter runs, so seen holds the raw character: 'd' here, although 'D'
        // ends up in the text.
        seen.push_back(key);
        HexKeyFilter(key);
    };
    std::string expected;
    std::vector<char> expectedSeen;
    for (const Case& c : cases) {
        Type(form->edEOP_in->Handle(), std::string(1, c.typed));
        expectedSeen.push_back(c.seen);
        // Collects the result from the table alone, independent of the edit, so the comparison
        // below means something.
        if (c.passed) expected += c.passed;
    }
    EXPECT_EQ(seen, expectedSeen);
    EXPECT_EQ(form->edEOP_in->Text(), expected);
    // Checks the table itself against a written-out result, so a wrong entry is noticed too.
    EXPECT_EQ(expected, "0DAF9.%'");

    // Backspace passes the filter and deletes as usual.
    Type(form->edEOP_in->Handle(), "\b\b");
    // Two backspaces remove the apostrophe and '%', the last two characters that had passed.
    EXPECT_EQ(form->edEOP_in->Text(), "0DAF9.");
}

TEST_F(DemoFormTest, DiscardedKeysChangeNothing)
{
    int changes = 0;
    // Set before OnChange is assigned, so this first change isn't counted.
    form->edEOP_in->SetText("0D");
    form->edEOP_in->OnChange = [&](TObject*) { ++changes; };
    form->edEOP_in->OnKeyPress = [](TObject*, char& key) { key = 0; };
    Type(form->edEOP_in->Handle(), "AB12g-");
    EXPECT_EQ(form->edEOP_in->Text(), "0D");
    // A discarded key must not even raise the event with an unchanged text.
    EXPECT_EQ(changes, 0);
}

TEST_F(DemoFormTest, SetTextRaisesOnChangeAtOnceAndOnlyForADifferentText)
{
    std::vector<std::string> changes;
    form->edEOP_in->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, form->edEOP_in);
        changes.push_back(form->edEOP_in->Text());
    };
    const struct {
        const char* text;
        // Whether this step must raise OnChange, given the text left by the step before.
        bool raises;
    } steps[] = {{"0D0A", true}, {"0D0A", false}, {"0d0a", true}, {"", true}, {"", false}, {"D", true}};
    // The steps build on each other. "0D0A" after "0D0A" is silent, but "0d0a" raises the event,
    // so the comparison is case-sensitive. The empty text raises it when it replaces something and
    // not when the edit is already empty.
    std::vector<std::string> expected;
    for (const auto& step : steps) {
        form->edEOP_in->SetText(step.text);
        if (step.raises) expected.push_back(step.text);
        // Checked after each step and without Pump, which proves that the event comes before
        // SetText returns and not through the queue.
        EXPECT_EQ(changes, expected) << "after SetText(\"" << step.text << "\")";
    }

    // Typing raises it once per change, with the new text.
    changes.clear();
    // The last step left "D". The caret is put behind it, or the typed character could land in
    // front and give "0D".
    SendMessageA(form->edEOP_in->Handle(), EM_SETSEL, 1, 1);
    Type(form->edEOP_in->Handle(), "0");
    // Lets anything still queued run, so a late second event for the same change would show up in
    // the list.
    Pump();
    EXPECT_EQ(changes, std::vector<std::string>{"D0"});
}

TEST_F(DemoFormTest, OnChangeExceptionsReachTheCallerOfSetTextButTheHandlerWhenTyped)
{
    ExceptionRecorder recorder;
    form->edEOP_in->OnChange = [&](TObject*) {
        std::string text = form->edEOP_in->Text();
        // The dot stands for input that can't be converted. The message carries the whole text, so
        // the checks below can tell at which stage the exception was thrown.
        if (text.find('.') != std::string::npos) throw EConvertError("'$" + text + "' is not a valid integer value");
    };
    // From code: the caller sees it (and the text is set all the same).
    EXPECT_THROW(form->edEOP_in->SetText("0."), EConvertError);
    EXPECT_EQ(form->edEOP_in->Text(), "0.");
    // An exception that goes to the caller must not be reported to the handler as well.
    EXPECT_TRUE(recorder.messages.empty());

    // Typed: the exception handler gets it, and typing goes on.
    form->edEOP_in->SetText("");
    PostMessageA(form->edEOP_in->Handle(), WM_CHAR, '.', 1);
    // Posted, not sent, so that the exceptions arise while the loop is dispatching, as with a real
    // key.
    PostMessageA(form->edEOP_in->Handle(), WM_CHAR, '1', 1);
    Pump();
    // Both characters are in the text although the event threw for each: first with ".", then with
    // ".1", which still holds the dot. That gives exactly two messages.
    EXPECT_EQ(form->edEOP_in->Text(), ".1");
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"'$.' is not a valid integer value",
                                                           "'$.1' is not a valid integer value"}));
}

TEST_F(DemoFormTest, KeyPressExceptionGoesToTheHandlerDiscardsTheKeyAndTheLoopGoesOn)
{
    ExceptionRecorder recorder;
    form->edEOP_in->OnKeyPress = [](TObject*, char& key) {
        // Throws without changing key, so the key is still 'X' at that moment. Discarding it is up
        // to the edit, not the handler.
        if (key == 'X') throw Exception("bad key");
    };
    for (char c : std::string("AXB")) PostMessageA(form->edEOP_in->Handle(), WM_CHAR, c, 1);
    Pump();
    // 'A' came before the exception and 'B' after it; both arrive, so the loop survived.
    EXPECT_EQ(form->edEOP_in->Text(), "AB");
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"bad key"});
}

TEST_F(DemoFormTest, TypingThroughTheKeyboardReachesTheFilter)
{
    // The real path: a key press, translated to WM_CHAR by the loop.
    form->Show();
    Pump();
    // The edit must have the focus for real keyboard input, and the form has to be visible for
    // that, hence Show and Pump first.
    form->edEOP_in->SetFocus();
    Pump();
    // Some sessions don't give the focus to a test's window. Nothing can be said about the
    // keyboard there, so the test is skipped, not failed.
    if (GetFocus() != form->edEOP_in->Handle()) GTEST_SKIP() << "the edit cannot take the focus here";
    std::vector<char> seen;
    form->edEOP_in->OnKeyPress = [&](TObject*, char& key) {
        seen.push_back(key);
        HexKeyFilter(key);
    };
    // Virtual key codes of letters equal their upper-case characters. Without Shift the
    // translation gives 'd' and 'g', so the handler sees lower case; the filter then raises 'd'
    // and drops 'g', which leaves "D1".
    for (BYTE vk : {BYTE('D'), BYTE('G'), BYTE('1')}) {
        PostMessageA(form->edEOP_in->Handle(), WM_KEYDOWN, vk, 1);
        // The two top bits mark a release of a key that was down; the 1 at the end is the repeat
        // count.
        PostMessageA(form->edEOP_in->Handle(), WM_KEYUP, vk, 0xC0000001);
    }
    Pump();
    EXPECT_EQ(seen, (std::vector<char>{'d', 'g', '1'}));
    EXPECT_EQ(form->edEOP_in->Text(), "D1");
}

// --- notifications ----------------------------------------------------------------

TEST_F(DemoFormTest, NotificationsOfAForeignChildReachItsRegisteredHandler)
{
    // The combo box itself sends CBN_SELCHANGE to its parent (the panel)
    // when the selection moves with the keyboard.
    SendMessageA(form->pbIn, CB_SETCURSEL, 0, 0);
    // Drops whatever the setup caused, so what is recorded below comes from the key press.
    form->portBoxNotifications.clear();
    SendMessageA(form->pbIn, WM_KEYDOWN, VK_DOWN, 0);
    Pump();
    // The selection has moved from COM1 to COM3, the second entry; without a move there would be
    // no notification to expect.
    EXPECT_EQ(SendMessageA(form->pbIn, CB_GETCURSEL, 0, 0), 1);
    ASSERT_FALSE(form->portBoxNotifications.empty());
    // Searches for the code instead of comparing the list, since a combo box may send other
    // notifications around a selection change.
    EXPECT_NE(std::find(form->portBoxNotifications.begin(), form->portBoxNotifications.end(),
                        static_cast<WORD>(CBN_SELCHANGE)),
              form->portBoxNotifications.end());

    // Unregistered, it gets nothing.
    UnregisterChildHandlers(form->pbIn);
    // The next key press moves the selection again, so an empty list shows that the handler is
    // gone and not that nothing happened. The form's destructor unregisters the same window once
    // more, so that call has to accept a window without handlers.
    form->portBoxNotifications.clear();
    SendMessageA(form->pbIn, WM_KEYDOWN, VK_DOWN, 0);
    Pump();
    EXPECT_TRUE(form->portBoxNotifications.empty());
}

TEST_F(DemoFormTest, ChildrenOfTheFormItselfAndNotifyMessagesAreHandedOverToo)
{
    // This button sits directly on the form, so the form itself receives its messages, unlike the
    // port box, whose parent is the panel.
    HWND child = CreateWindowExA(0, "BUTTON", "x", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10, form->Handle(),
                                 reinterpret_cast<HMENU>(77), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    std::vector<WORD> codes;
    RegisterCommandHandler(child, [&](WORD code) { codes.push_back(code); });
    std::vector<UINT> notifications;
    RegisterNotifyHandler(child, [&](NMHDR* header) -> LRESULT {
        notifications.push_back(header->code);
        // An arbitrary value that has to come back as the result of the WM_NOTIFY message, since
        // some notifications are answered through it.
        return 42;
    });

    SendMessageA(child, BM_CLICK, 0, 0);
    // Exactly one entry: the click must not be delivered twice on its way through the form.
    EXPECT_EQ(codes, std::vector<WORD>{BN_CLICKED});

    // Built by hand because a push button doesn't send this notification by itself. The form finds
    // the handler through the window in the header.
    NMHDR header{child, 77, static_cast<UINT>(NM_CLICK)};
    LRESULT result = SendMessageA(form->Handle(), WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(notifications, std::vector<UINT>{static_cast<UINT>(NM_CLICK)});

    // A handler's exception reaches the exception handler; the next
    // notification is delivered as usual.
    ExceptionRecorder recorder;
    // Registering again replaces the first handler; if both stayed, a click could add two entries.
    // One code is already recorded, so the first click makes it two and throws, and the second
    // makes it three and passes.
    RegisterCommandHandler(child, [&](WORD code) {
        codes.push_back(code);
        if (codes.size() == 2) throw std::runtime_error("handler failed");
    });
    // Posted so that the exception is thrown under the loop in Pump; the two messages wait
    // together, and the second must survive the first one's failure.
    PostMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), reinterpret_cast<LPARAM>(child));
    PostMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), reinterpret_cast<LPARAM>(child));
    Pump();
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"handler failed"});

    // Both handlers refer to local variables of this test, so they are removed before the window
    // and those variables go.
    UnregisterChildHandlers(child);
    DestroyWindow(child);
}

TEST(Form, HandlersOfChildWindowsGoWithTheirContainer)
{
    int calls = 0;
    HWND child = nullptr;
    {
        TForm form;
        // A plain window created behind the form's back: no object of the form layer knows it,
        // just its handler does.
        child = CreateWindowExA(0, "BUTTON", "x", WS_CHILD, 0, 0, 10, 10, form.Handle(), nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        RegisterCommandHandler(child, [&](WORD) { ++calls; });
        SendMessageA(child, BM_CLICK, 0, 0);
        // Shows that the handler works while the form lives, so the count of 1 at the end means it
        // was not called again.
        EXPECT_EQ(calls, 1);
    }
    // The form took the button with it; its handler is gone too, so a
    // window that gets the same handle later is not mistaken for it.
    EXPECT_FALSE(IsWindow(child));
    LRESULT result = 0;
    // Offers a click with the old handle directly to the dispatcher. False means that nobody is
    // registered for it.
    EXPECT_FALSE(DispatchChildMessage(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(child), result));
    EXPECT_EQ(calls, 1);
}

// --- creating and closing ------------------------------------------------------------

TEST(Form, OnCreateExceptionGoesToTheHandlerAndEndsOnCreate)
{
    ExceptionRecorder recorder;
    TForm form;
    // Shows how far OnCreate came: a 1 without a 2 means that the exception left it halfway.
    std::vector<int> steps;
    form.OnCreate = [&](TObject*) {
        steps.push_back(1);
        throw Exception("'$0.' is not a valid integer value");
        steps.push_back(2); // never reached
    };
    // Returns normally; an exception that came out here would fail the test.
    form.DoCreate();
    EXPECT_EQ(steps, std::vector<int>{1});
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"'$0.' is not a valid integer value"});
    // A failed OnCreate doesn't make the form appear.
    EXPECT_FALSE(form.Visible());
}

TEST(Form, CloseAsksOnCloseAndDoesWhatTheActionSays)
{
    // One way of closing a form and what must come of it. Where assign is false, action isn't used
    // and the entry just names the default.
    struct Case {
        const char* name;
        bool mainForm;
        bool assign; // handler sets the action (else leaves the default)
        TCloseAction action;
        bool visibleAfter;
        bool terminated;
    };
    const Case cases[] = {
        {"secondary, default hides", false, false, caHide, false, false},
        {"secondary, caNone keeps it", false, true, caNone, true, false},
        {"secondary, caFree hides", false, true, caFree, false, false},
        {"main, caNone keeps it", true, true, caNone, true, false},
        {"main, default ends the application", true, false, caHide, true, true},
        {"main, caFree ends the application", true, true, caFree, true, true},
    };
    // Six cases on two ways make twelve rounds, each with a new form. Close and WM_CLOSE must
    // behave alike.
    for (bool viaMessage : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (viaMessage ? " (WM_CLOSE)" : " (Close)"));
            int terminations = 0;
            // A counter takes the place of the real end of the application, so a closing main form
            // doesn't post a quit message into the test run.
            auto previous = SetApplicationTerminator([&] { ++terminations; });
            TForm form;
            form.SetMainForm(c.mainForm);
            form.Show();
            std::vector<TCloseAction> offered;
            form.OnClose = [&](TObject* sender, TCloseAction& action) {
                EXPECT_EQ(sender, &form);
                // The action as it is before the handler changes it.
                offered.push_back(action);
                if (c.assign) action = c.action;
            };
            if (viaMessage)
                SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
            else
                form.Close();
            // One entry means that OnClose was asked once, and caHide is what main and secondary
            // forms alike are offered.
            EXPECT_EQ(offered, std::vector<TCloseAction>{caHide});
            // A main form stays visible when it closes, because closing it ends the application
            // instead of hiding the window.
            EXPECT_EQ(form.Visible(), c.visibleAfter);
            EXPECT_EQ(terminations, c.terminated ? 1 : 0);
            // Even caFree leaves the window in place: this form is a local variable, and its own
            // destructor at the end of the round takes the window away.
            EXPECT_TRUE(IsWindow(form.Handle()));
            // Put back within the round, since the counting terminator refers to a variable that
            // goes with it.
            SetApplicationTerminator(std::move(previous));
        }
    }
}

TEST(Form, MainFormCloseEndsTheMessageLoopByDefault)
{
    // With no terminator installed, closing has to fall back on a quit message in the thread's
    // queue.
    auto previous = SetApplicationTerminator(nullptr);
    TForm form;
    form.SetMainForm(true);
    form.Show();
    SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
    MSG msg{};
    bool quit = false;
    // Pump can't be used here, as it drops WM_QUIT. Peeking ends with an empty queue, so a missing
    // quit message fails the test instead of hanging it. The quit message is removed on the way
    // and doesn't reach later tests.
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
    ExceptionRecorder recorder;
    TForm form;
    form.Show();
    form.OnClose = [](TObject*, TCloseAction&) { throw Exception("cannot close"); };
    // Posted, as a click on the title bar's close button would end up in the loop; that is what
    // sends the exception to the handler.
    PostMessageA(form.Handle(), WM_CLOSE, 0, 0);
    Pump();
    // The exception cut the closing short before the default action of hiding could be done.
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"cannot close"});
    // Called from code, Close passes the same exception on to its caller, just as SetText does for
    // OnChange.
    EXPECT_THROW(form.Close(), Exception);
}

// --- memo ------------------------------------------------------------------------------

TEST_F(DemoFormTest, MemoAppendsLinesAndScrollsToTheEnd)
{
    // The log panel is hidden at first. It and the form have to be shown, since the check of the
    // first visible line is about a memo that is on the screen.
    form->SetAutoSize(true);
    form->panLog->Show();
    form->Show();
    TMemo* memo = form->memLog;
    memo->Lines().Add("first");
    memo->Lines().Add("second");
    // Line breaks stand between lines and not after the last, so a line added later must bring its
    // own break in front.
    EXPECT_EQ(memo->Text(), "first\r\nsecond");
    EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"first", "second"}));
    for (int i = 0; i < 100; ++i) memo->Lines().Add("line " + std::to_string(i));
    Pump();
    // There are 102 lines now and the memo is 158 pixels high, so a first visible line beyond 80
    // means that it has scrolled to the end.
    EXPECT_GT(SendMessageA(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 80);
    // The caret sits at the very end.
    DWORD start = 0, end = 0;
    SendMessageA(memo->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // EM_GETSEL through its pointer arguments gives full 32-bit positions; the packed return value
    // would not do for long texts.
    EXPECT_EQ(end, static_cast<DWORD>(memo->Text().size()));
    // Read-only for the user.
    Type(memo->Handle(), "zz");
    // The typed letters would have gone to the caret at the end, so an unchanged last line shows
    // that they were refused.
    EXPECT_EQ(memo->Lines().Strings(memo->Lines().Count() - 1), "line 99");
}

TEST_F(DemoFormTest, MemoKeepsItsTextWithinTheLimitDroppingWholeOldestLines)
{
    TMemo* memo = form->memLog;
    // The default limit of 65536 characters; a smaller one is set next so that lines are dropped
    // often.
    EXPECT_EQ(memo->MaxTextLength(), 64 * 1024);
    memo->SetMaxTextLength(1000);
    std::vector<std::string> added;
    for (int i = 0; i < 500; ++i) {
        char line[32];
        // The number in the middle makes each line unique, so a missing, doubled or misplaced line
        // is found below.
        std::snprintf(line, sizeof line, "[12:00:%03d] Sent: %d", i, i * 7);
        added.push_back(line);
        memo->Lines().Add(line);
        // Checked after each line, so the text may not pass the limit even for a moment between
        // two additions. Lines of 19 to 22 characters plus a break fill 1000 after some 45
        // additions, so dropping happens many times in 500.
        ASSERT_LE(memo->Text().size(), 1000u) << "after line " << i;
    }
    std::vector<std::string> kept = memo->Lines().ToVector();
    // The tail is cut by the number of kept lines; with none it would be empty too and the
    // comparison would prove nothing.
    ASSERT_FALSE(kept.empty());
    // The newest lines, whole and in order, up to the last one added.
    std::vector<std::string> tail(added.end() - static_cast<std::ptrdiff_t>(kept.size()), added.end());
    // A line cut in half at the front would differ from the one that was added.
    EXPECT_EQ(kept, tail);
    std::string joined;
    // Rebuilt with breaks just between the lines, so dropping must not leave a stray break at the
    // start.
    for (size_t i = 0; i < kept.size(); ++i) joined += (i ? "\r\n" : "") + kept[i];
    EXPECT_EQ(memo->Text(), joined);
    // Room is made in steps, not one line at a time.
    EXPECT_GE(memo->Text().size(), 700u);

    // A line longer than the limit keeps its end.
    std::string longLine(1500, 'a');
    // The line is 1503 characters long now. Keeping the last 1000 drops 503 of the leading letters
    // and leaves 997 of them before "END", which is why the check looks at position 997.
    longLine += "END";
    memo->Lines().Add(longLine);
    EXPECT_EQ(memo->Text().size(), 1000u);
    EXPECT_EQ(memo->Text().substr(997), "END");
    // All earlier lines had to go, since the one long line takes up the whole limit.
    EXPECT_EQ(memo->Lines().Count(), 1);
}

TEST_F(DemoFormTest, MemoTextWithLineBreaksAddsOneLinePerPiece)
{
    TMemo* memo = form->memLog;
    // "\r\n" counts as one break, and a lone "\n" or "\r" as one each, which makes four pieces.
    // They take the indices 0 to 3, and the last of these is returned.
    EXPECT_EQ(memo->Lines().Add("a\r\nb\nc\rd"), 3);
    // An empty text still adds a line, which shows as two breaks in a row in the joined text.
    memo->Lines().Add("");
    // The length is given, so the string really holds the zero byte. The memo keeps what stands
    // before it, "e", because window texts end at the first zero.
    memo->Lines().Add(std::string("e\0f", 3));
    EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(memo->Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    memo->Lines().Clear();
    // A multi-line edit reports one line even when it is empty, so the count can't be taken from
    // the control unchanged.
    EXPECT_EQ(memo->Lines().Count(), 0);
    EXPECT_EQ(memo->Text(), "");
}

// --- combo box -----------------------------------------------------------------------

TEST_F(DemoFormTest, ComboBoxOffersItsItemsAndTakesFreeText)
{
    TComboBox* box = form->cbxEOP_out;
    EXPECT_EQ(box->Items().ToVector(),
              (std::vector<std::string>{"", "{enter}", "{tab}", "{down}", "{end}", "{escape}"}));
    EXPECT_EQ(box->Text(), "");

    // The index is that of an entry equal to the text, -1 for free text. "{TAB}" has none because
    // case counts, although the list search of Windows ignores it, and the empty text finds the
    // empty entry at 0.
    const struct {
        const char* text;
        int index;
    } cases[] = {{"{tab}", 2}, {"{TAB}", -1}, {"{enter}{tab}", -1}, {"", 0}, {"{escape}", 5}};
    for (const auto& c : cases) {
        box->SetText(c.text);
        EXPECT_EQ(box->Text(), c.text);
        EXPECT_EQ(box->ItemIndex(), c.index) << c.text;
    }

    // Typing into the box's edit part changes the text and raises OnChange.
    box->SetText("");
    int changes = 0;
    box->OnChange = [&](TObject*) { ++changes; };
    // The box keeps its text in an edit window of its own, and characters have to be typed there,
    // not into the box.
    HWND edit = FindWindowExA(box->Handle(), nullptr, "EDIT", nullptr);
    ASSERT_NE(edit, nullptr);
    Type(edit, "{f5}");
    EXPECT_EQ(box->Text(), "{f5}");
    // One event for each of the four characters.
    EXPECT_EQ(changes, 4);

    // Picking an entry: OnChange sees the entry's text.
    std::string seen;
    box->OnChange = [&](TObject*) { seen = box->Text(); };
    // Starts from the empty entry, so one step down reaches "{enter}" at index 1.
    box->SetItemIndex(0);
    SendMessageA(box->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    // Windows sends CBN_SELCHANGE before the edit part shows the new entry, so the handler could
    // easily see the old text. It must see the picked one.
    EXPECT_EQ(seen, "{enter}");
    EXPECT_EQ(box->Text(), "{enter}");
}

// --- toolbar and actions -------------------------------------------------------------

std::string ButtonText(TToolBar* bar, TToolButton* button)
{
    RECT unused = bar->ButtonRect(button);
    (void)unused;
    // The position in Buttons is also the button's index in the control. The text has to be asked
    // for by command id, so the id is looked up first through that index.
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        if (bar->Buttons(i) != button) continue;
        TBBUTTON tb{};
        SendMessageA(bar->Handle(), TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tb));
        // TB_GETBUTTONTEXT copies without being told the size of the buffer, so captions used with
        // this helper have to stay below 128 characters.
        char text[128] = {};
        SendMessageA(bar->Handle(), TB_GETBUTTONTEXTA, static_cast<WPARAM>(tb.idCommand),
                     reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Told apart from an empty caption, which a button may have.
    return "?";
}

// The command id the toolbar uses for the button in its messages, found through the button's
// index, or -1 when the bar doesn't hold the button.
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
    // The middle of the button, in the toolbar's own coordinates. For the third button, from 214
    // to 321, that is x = 267, just outside the client width of 263. It works all the same because
    // the messages go straight to the toolbar's window.
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // The order follows a real click: move, press, release. The toolbar sends its command on the
    // release.
    SendMessageA(bar->Handle(), WM_MOUSEMOVE, 0, at);
    SendMessageA(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(bar->Handle(), WM_LBUTTONUP, 0, at);
    Pump();
}

bool IsChecked(TToolBar* bar, TToolButton* button)
{
    // Asks the control itself, not the TToolButton, so a test can tell when the two disagree. The
    // message takes a command id, not an index.
    return SendMessageA(bar->Handle(), TB_ISBUTTONCHECKED, static_cast<WPARAM>(CommandOf(bar, button)), 0) != 0;
}

bool IsEnabled(TToolBar* bar, TToolButton* button)
{
    return SendMessageA(bar->Handle(), TB_ISBUTTONENABLED, static_cast<WPARAM>(CommandOf(bar, button)), 0) != 0;
}

TEST_F(DemoFormTest, ToolButtonsShowTheirActionsAndFollowThem)
{
    TToolBar* bar = form->tbarMain;
    // The captions were set on the actions before the buttons were tied to them, so the buttons
    // must have taken them over.
    EXPECT_EQ(ButtonText(bar, form->ToolButton1), "COM parameters");
    EXPECT_EQ(ButtonText(bar, form->ToolButton2), "Save current settings");
    EXPECT_EQ(ButtonText(bar, form->ToolButton3), "View log");

    form->acSaveConfig->SetCaption("Save");
    // A later change of the action has to reach the control as well as the button's own Caption.
    EXPECT_EQ(ButtonText(bar, form->ToolButton2), "Save");
    EXPECT_EQ(form->ToolButton2->Caption(), "Save");

    form->acConfig->SetEnabled(false);
    EXPECT_FALSE(IsEnabled(bar, form->ToolButton1));
    // The action of one button must not disable its neighbour.
    EXPECT_TRUE(IsEnabled(bar, form->ToolButton2));
    form->acConfig->SetEnabled(true);
    EXPECT_TRUE(IsEnabled(bar, form->ToolButton1));

    form->acLog->SetChecked(true);
    EXPECT_TRUE(IsChecked(bar, form->ToolButton3));
    form->acLog->SetChecked(false);
    EXPECT_FALSE(IsChecked(bar, form->ToolButton3));

    // The pictures are those of the list, in order.
    for (int i = 0; i < 3; ++i) {
        TBBUTTON tb{};
        SendMessageA(bar->Handle(), TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tb));
        // Button i uses picture i, the order in which the constructor loaded them.
        EXPECT_EQ(tb.iBitmap, i);
    }
    EXPECT_EQ(form->tbarMain->Images(), form->illMain->Handle());
    EXPECT_EQ(ImageList_GetImageCount(form->illMain->Handle()), 3);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(form->tbarMain->Images(), &cx, &cy);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);

    // The toolbar lets go of a list that is destroyed before it.
    delete form->illMain;
    // The list is gone, so the form must not keep a pointer to it.
    form->illMain = nullptr;
    EXPECT_EQ(form->tbarMain->Images(), nullptr);
    // The control has to forget the list as well as the object; otherwise it would draw with a
    // destroyed handle.
    EXPECT_EQ(SendMessageA(bar->Handle(), TB_GETIMAGELIST, 0, 0), 0);
}

TEST_F(DemoFormTest, ClickingAButtonExecutesItsActionAfterItsUpdate)
{
    form->Show();
    Pump();
    std::vector<std::string> events;
    bool portSelected = false;
    form->acConfig->OnUpdate = [&](TObject*) {
        events.push_back("update");
        // The update decides whether the action may run, from a variable that the test switches
        // later.
        form->acConfig->SetEnabled(portSelected);
    };
    form->acConfig->OnExecute = [&](TObject* sender) {
        EXPECT_EQ(sender, form->acConfig);
        events.push_back("execute");
    };

    // Disabled by its update: nothing runs.
    ClickButton(form->tbarMain, form->ToolButton1);
    // The click ran the update first, which disabled the action, and so the execution was left
    // out.
    EXPECT_EQ(events, std::vector<std::string>{"update"});
    EXPECT_FALSE(IsEnabled(form->tbarMain, form->ToolButton1));
    ClickButton(form->tbarMain, form->ToolButton1); // a disabled button sends nothing
    EXPECT_EQ(events, std::vector<std::string>{"update"});

    portSelected = true;
    // Needed because a disabled button sends no command, so a click alone could not run the update
    // that enables it again.
    form->acConfig->Update();
    // Removes the entry of the explicit update, so the list below belongs to the click.
    events.clear();
    ClickButton(form->tbarMain, form->ToolButton1);
    EXPECT_EQ(events, (std::vector<std::string>{"update", "execute"}));
}

TEST_F(DemoFormTest, ToggleButtonShowsCheckedAndCanBeRaisedAgain)
{
    form->Show();
    form->SetAutoSize(true);
    Pump();
    // Auto-size is on and the log panel hidden, so this is the panel plus the toolbar.
    const int base = form->ClientHeight();
    std::vector<bool> checkedInHandler;
    // What the main window's log button does with the panel.
    form->acLog->OnExecute = [&](TObject*) {
        // Records the state as the handler finds it: AutoCheck has already switched the action
        // when OnExecute runs, so the first click gives true.
        checkedInHandler.push_back(form->acLog->Checked());
        form->SetAutoSize(false);
        form->panLog->SetVisible(form->acLog->Checked());
        form->SetAutoSize(true);
    };
    ClickButton(form->tbarMain, form->ToolButton3);
    // Four places have to agree after the click: the action, the control, the button's Down and
    // the height of the form.
    EXPECT_TRUE(form->acLog->Checked());
    EXPECT_TRUE(IsChecked(form->tbarMain, form->ToolButton3));
    EXPECT_TRUE(form->ToolButton3->Down());
    EXPECT_EQ(form->ClientHeight(), base + 158);

    ClickButton(form->tbarMain, form->ToolButton3);
    EXPECT_FALSE(form->acLog->Checked());
    EXPECT_FALSE(IsChecked(form->tbarMain, form->ToolButton3));
    // Back to the exact starting height, so opening and closing the log leaves nothing behind.
    EXPECT_EQ(form->ClientHeight(), base);
    EXPECT_EQ(checkedInHandler, (std::vector<bool>{true, false}));

    // An action that refuses (disabled by its update) leaves the button as
    // the action is, although the control toggles itself on the click.
    form->acLog->OnUpdate = [&](TObject*) { form->acLog->SetEnabled(false); };
    // The update above disables the action when it runs. The action is enabled and unchecked again
    // here so that the click gets through to that update.
    form->acLog->SetEnabled(true);
    form->ToolButton3->SetEnabled(true);
    form->acLog->SetChecked(false);
    ClickButton(form->tbarMain, form->ToolButton3);
    // The control had already pressed the button down by itself, so it has to be set back to the
    // unchecked state of the action.
    EXPECT_FALSE(IsChecked(form->tbarMain, form->ToolButton3));
    EXPECT_FALSE(form->acLog->Checked());
}

TEST_F(DemoFormTest, ActionExceptionFromAClickGoesToTheHandlerAndButtonsStillWork)
{
    ExceptionRecorder recorder;
    form->Show();
    Pump();
    int saves = 0;
    form->acSaveConfig->OnExecute = [&](TObject*) {
        // Counts first and throws afterwards, so the failed run is included in the 2 expected
        // below.
        if (++saves == 1) throw Exception("Failed to set data for 'EOP_In'");
    };
    ClickButton(form->tbarMain, form->ToolButton2);
    ClickButton(form->tbarMain, form->ToolButton2);
    EXPECT_EQ(saves, 2);
    // One message for two clicks: the first failed, the second ran to its end.
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"Failed to set data for 'EOP_In'"});
}

TEST_F(DemoFormTest, ButtonsWithoutActionRunOnClickAndDropADestroyedAction)
{
    int clicks = 0;
    // The form is the owner and the toolbar the parent; adding the button is done by its
    // constructor alone.
    auto* extra = new TToolButton(form.get(), form->tbarMain);
    extra->SetCaption("Extra");
    extra->OnClick = [&](TObject*) { ++clicks; };
    EXPECT_EQ(form->tbarMain->ButtonCount(), 4);
    form->Show();
    Pump();
    // The fourth button lies beyond the client width; click it directly.
    SendMessageA(form->tbarMain->Handle(), TB_PRESSBUTTON, CommandOf(form->tbarMain, extra), TRUE);
    // Goes to the toolbar's parent with the toolbar's handle in lParam, which is how a toolbar
    // reports a click.
    SendMessageA(form->tbarMain->Parent()->Handle(), WM_COMMAND,
                 MAKEWPARAM(CommandOf(form->tbarMain, extra), BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->tbarMain->Handle()));
    EXPECT_EQ(clicks, 1);
    delete extra;
    // Deleting the object must take the button out of the control too, or the positions in Buttons
    // and in the control would no longer match.
    EXPECT_EQ(form->tbarMain->ButtonCount(), 3);

    delete form->acSaveConfig;
    form->acSaveConfig = nullptr;
    // The button must clear its pointer when the action goes, since the next click would use it.
    EXPECT_EQ(form->ToolButton2->Action(), nullptr);
    ClickButton(form->tbarMain, form->ToolButton2); // nothing left to run, nothing breaks
    // The button keeps the last caption it got from the action.
    EXPECT_EQ(ButtonText(form->tbarMain, form->ToolButton2), "Save current settings");
}

TEST_F(DemoFormTest, ButtonTooltipsShowTheWholeCaption)
{
    HWND tips = reinterpret_cast<HWND>(SendMessageA(form->tbarMain->Handle(), TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = tips;
    // A toolbar's tooltips name a button by its command id, so the form has to find the caption
    // from that.
    info.hdr.idFrom = static_cast<UINT_PTR>(CommandOf(form->tbarMain, form->ToolButton2));
    info.hdr.code = TTN_GETDISPINFOA;
    // Asks for the text as the tooltip window would, without waiting for the mouse to rest on a
    // button.
    SendMessageA(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "Save current settings");

    NMTTDISPINFOW wide{};
    // Keeps the window and the id and changes just the code. The Unicode request uses a structure
    // of its own, and its answer must be a wide string.
    wide.hdr = info.hdr;
    wide.hdr.code = TTN_GETDISPINFOW;
    SendMessageA(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    ASSERT_NE(wide.lpszText, nullptr);
    EXPECT_EQ(std::wstring(wide.lpszText), L"Save current settings");
}

// --- keyboard navigation ---------------------------------------------------------------

TEST_F(DemoFormTest, TabMovesTheFocusThroughTheFields)
{
    form->Show();
    Pump();
    form->edEOP_in->SetFocus();
    Pump();
    if (GetFocus() != form->edEOP_in->Handle()) GTEST_SKIP() << "the edit cannot take the focus here";
    // Posted so that Pump hands it to IsFormDialogMessage, which moves the focus; sent straight to
    // the edit, it would skip that step.
    PostMessageA(form->edEOP_in->Handle(), WM_KEYDOWN, VK_TAB, 1);
    Pump();
    HWND focus = GetFocus();
    // The combo box passes the focus on to its inner edit window, so a child of the box counts as
    // well.
    EXPECT_TRUE(focus == form->cbxEOP_out->Handle() || IsChild(form->cbxEOP_out->Handle(), focus));
}

} // namespace
