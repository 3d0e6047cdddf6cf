// The Options window from the keyboard, as any Windows dialog: Ctrl+Tab and
// Ctrl+Shift+Tab (and Ctrl+PageDown, Ctrl+PageUp) go round the pages with
// the focus in the first field of the page; Tab goes through a page in
// reading order, then Try it and the buttons; each caption's access key
// puts the focus in its field; OK with a bad value on another page shows
// that page with the focus in the field.

#include <windows.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/windows/UF_Options_win.h"
#include "components/ui/application_win.h"

namespace {

// Handles the window's messages until done() holds; false when it did not
// within a generous time (a guard against hanging, not a measure).
bool PumpUntil(const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 5000) return false;
        Application->ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// Presses the keys in order and lets them go in the reverse order, through
// the system's input as a user's hand does.
void Press(std::vector<WORD> keys)
{
    std::vector<INPUT> input;
    for (WORD vk : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, 0));
        input.push_back(in);
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *it;
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(*it, 0));
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        input.push_back(in);
    }
    ASSERT_EQ(SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)), input.size());
}

void Release() {}

// Whether the focus is in control (a combo box has it in its edit).
bool HasFocus(const TControl* control)
{
    HWND focus = GetFocus();
    return focus && (focus == control->Handle() || IsChild(control->Handle(), focus));
}

// The focused window, for a message.
std::string Focused()
{
    HWND focus = GetFocus();
    char name[64] = {}, text[128] = {};
    if (focus) {
        GetClassNameA(focus, name, sizeof name);
        GetWindowTextA(focus, text, sizeof text);
    }
    return std::string("the focus is in ") + (focus ? std::string(name) + " \"" + text + "\"" : "no window");
}

// Presses the keys and waits until the focus is in control.
void PressAndExpectFocus(std::vector<WORD> keys, const TControl* control, const std::string& what)
{
    HWND before = GetFocus();
    Press(keys);
    EXPECT_TRUE(PumpUntil([&] { return HasFocus(control) || (GetFocus() != before && GetFocus()); }))
        << what << ": the focus did not move";
    // Whatever moved, it settles first.
    Application->ProcessMessages();
    Release();
    EXPECT_TRUE(HasFocus(control)) << what << ": " << Focused();
}

// The buttons beside the list of rules, in reading order.
std::vector<const TControl*> RuleButtons(const TF_Options& o)
{
    const TRulesFields& r = *o.rules_;
    return {r.btnRuleAdd, r.btnRuleChange, r.btnRuleRemove, r.btnRuleUp, r.btnRuleDown};
}

class OptionsKeyboard : public testing::Test {
protected:
    void SetUp() override
    {
        // The program's message loop: dialog keys go to the forms.
        Application->OnMessage = [](MSG& msg, bool& handled) { handled = IsFormDialogMessage(msg); };
        o.Show();
        ASSERT_TRUE(PumpUntil([this] { return GetForegroundWindow() == o.Handle(); }));
        o.Page(0).FirstField()->SetFocus();
    }

    void TearDown() override { Application->OnMessage = nullptr; }

    TF_Options o{TSettings()};
};

TEST_F(OptionsKeyboard, CtrlTabGoesRoundThePagesAndTheFirstFieldTakesTheFocus)
{
    ASSERT_EQ(o.PageCount(), 4);
    const struct {
        std::vector<WORD> keys;
        int page;
    } steps[] = {
        {{VK_CONTROL, VK_TAB}, 1},  {{VK_CONTROL, VK_TAB}, 2},           {{VK_CONTROL, VK_TAB}, 3},
        {{VK_CONTROL, VK_TAB}, 0},  {{VK_CONTROL, VK_SHIFT, VK_TAB}, 3}, {{VK_CONTROL, VK_PRIOR}, 2},
        {{VK_CONTROL, VK_NEXT}, 3},
    };
    for (const auto& step : steps) {
        const std::string title = o.pcPages->PageTitle(step.page);
        PressAndExpectFocus(step.keys, o.Page(step.page).FirstField(), title);
        EXPECT_EQ(o.pcPages->ActivePageIndex(), step.page) << title;
        EXPECT_TRUE(IsWindowVisible(o.pcPages->Page(step.page)->Handle())) << title;
        for (int i = 0; i < o.PageCount(); ++i)
            if (i != step.page) {
                EXPECT_FALSE(IsWindowVisible(o.pcPages->Page(i)->Handle()));
            }
    }
}

TEST_F(OptionsKeyboard, TabGoesThroughAPageInReadingOrderThenTryItAndTheButtons)
{
    for (int i = 0; i < o.PageCount(); ++i) {
        const std::string title = o.pcPages->PageTitle(i);
        SCOPED_TRACE(title);
        o.pcPages->SetActivePageIndex(i);
        o.pcPages->SetFocus();
        // The page's fields in the order of their rows, which is reading
        // order on the screen.
        std::vector<const TControl*> expected;
        RECT previous{-1, -1, -1, -1};
        for (const TFieldPage::TRow& row : o.Page(i).Rows()) {
            RECT rc{};
            GetWindowRect(row.Field->Handle(), &rc);
            EXPECT_TRUE(rc.top > previous.top || (rc.top == previous.top && rc.left > previous.left))
                << "rows out of reading order";
            previous = rc;
            // A row of buttons: Tab stops at each of them.
            if (row.Field == o.rules_->panRuleButtons) {
                for (const TControl* b : RuleButtons(o)) expected.push_back(b);
                continue;
            }
            expected.push_back(row.Field);
        }
        for (const TControl* c : {static_cast<TControl*>(o.edTryIt), static_cast<TControl*>(o.btnOK),
                                  static_cast<TControl*>(o.btnCancel), static_cast<TControl*>(o.pcPages)})
            expected.push_back(c);
        for (size_t k = 0; k < expected.size(); ++k)
            PressAndExpectFocus({VK_TAB}, expected[k], "Tab " + std::to_string(k + 1));
        // And back.
        PressAndExpectFocus({VK_SHIFT, VK_TAB}, o.btnCancel, "Shift+Tab");
        PressAndExpectFocus({VK_SHIFT, VK_TAB}, o.btnOK, "Shift+Tab");
    }
}

// The access key of a caption: the letter after its '&'.
char AccessKey(const std::string& caption)
{
    const size_t amp = caption.find('&');
    if (amp == std::string::npos || amp + 1 >= caption.size()) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[amp + 1])));
}

TEST_F(OptionsKeyboard, EachCaptionsAccessKeyPutsTheFocusInItsField)
{
    for (int i = 0; i < o.PageCount(); ++i) {
        SCOPED_TRACE(o.pcPages->PageTitle(i));
        o.pcPages->SetActivePageIndex(i);
        o.edTryIt->SetFocus();
        std::set<char> keys;
        std::vector<std::pair<char, const TControl*>> rows;
        for (const TFieldPage* page : {&o.Page(i), &o.TryItRows()})
            for (const TFieldPage::TRow& row : page->Rows()) {
                // A row of buttons: each button's own access key (a button
                // acts on it, so it is not pressed here).
                if (row.Field == o.rules_->panRuleButtons) {
                    for (const TControl* b : RuleButtons(o)) {
                        char caption[64] = {};
                        GetWindowTextA(b->Handle(), caption, sizeof caption);
                        const char key = AccessKey(caption);
                        EXPECT_NE(key, 0) << "no access key: " << caption;
                        EXPECT_TRUE(keys.insert(key).second)
                            << "the access key of \"" << caption << "\" is taken";
                    }
                    continue;
                }
                char text[256] = {};
                GetWindowTextA(row.Caption ? row.Caption->Handle() : row.Field->Handle(), text, sizeof text);
                const char key = AccessKey(text);
                EXPECT_NE(key, 0) << "no access key: " << text;
                EXPECT_TRUE(keys.insert(key).second) << "the access key of \"" << text << "\" is taken";
                // Check boxes and buttons act on their key: captions only.
                if (key && row.Caption) rows.emplace_back(key, row.Field);
            }
        for (const auto& [key, field] : rows) {
            // From a field that is not the one of the key.
            (field == o.edTryIt ? static_cast<TControl*>(o.btnOK) : static_cast<TControl*>(o.edTryIt))
                ->SetFocus();
            PressAndExpectFocus({VK_MENU, static_cast<WORD>(key)}, field, std::string("Alt+") + key);
        }
    }
}

TEST_F(OptionsKeyboard, OkWithABadValueOnAnotherPageShowsThatPageWithTheFocusInTheField)
{
    bool accepted = false;
    o.OnAccept = [&](const TSettings&) { accepted = true; };
    o.requests_->edRequestInterval->SetText("7");
    ASSERT_EQ(o.pcPages->ActivePageIndex(), 0);
    PressAndExpectFocus({VK_RETURN}, o.requests_->edRequestInterval, "Enter");
    EXPECT_EQ(o.pcPages->PageTitle(o.pcPages->ActivePageIndex()), "Requests");
    EXPECT_EQ(o.requests_->lblRequestIntervalError->Caption(), "0, or 50 to 86400000");
    EXPECT_TRUE(o.Visible());
    EXPECT_FALSE(accepted);

    // Put right, Enter is OK.
    o.requests_->edRequestInterval->SetText("300");
    o.requests_->edRequestInterval->SetFocus();
    Press({VK_RETURN});
    EXPECT_TRUE(PumpUntil([&] { return accepted; }));
    EXPECT_FALSE(o.Visible());
}

} // namespace
