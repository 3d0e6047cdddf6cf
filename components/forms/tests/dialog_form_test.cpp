// The form layer's dialog controls on the real window system (under Wine):
// a small form with a one-line edit, a multi-line edit, a check box and OK
// and Cancel buttons, driven by keys as dialog navigation hands them over.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/forms/button_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/form_win.h"

namespace {

class TDialogForm : public TForm {
public:
    TDialogForm()
    {
        SetClientWidth(300);
        SetClientHeight(200);
        line = new TEdit(this, this);
        line->SetBounds(8, 8, 200, 21);
        lines = new TEdit(this, this, true);
        lines->SetBounds(8, 36, 200, 60);
        check = new TCheckBox(this, this);
        check->SetCaption("Check");
        check->SetBounds(8, 104, 200, 17);
        ok = new TButton(this, this);
        ok->SetCaption("OK");
        ok->SetBounds(130, 160, 75, 25);
        ok->SetDefault(true);
        cancel = new TButton(this, this);
        cancel->SetCaption("Cancel");
        cancel->SetBounds(215, 160, 75, 25);
        cancel->SetCancel(true);
        ok->OnClick = [this](TObject*) { clicks += "ok;"; };
        cancel->OnClick = [this](TObject*) { clicks += "cancel;"; };
        check->OnClick = [this](TObject*) { clicks += "check;"; };
        DoCreate();
    }

    TEdit* line;
    TEdit* lines;
    TCheckBox* check;
    TButton* ok;
    TButton* cancel;
    std::string clicks;
};

// Handles what is waiting, the way the application's loop does.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        if (IsFormDialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A key pressed in the control that has the focus, as the message loop
// gets it.
void PressKey(WORD vk)
{
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    PostMessageA(focus, WM_KEYDOWN, vk, 1);
    PostMessageA(focus, WM_KEYUP, vk, 0xC0000001);
    Pump();
}

class DialogFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TDialogForm>();
        form->Show();
        Pump();
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<TDialogForm> form;
};

TEST_F(DialogFormTest, EnterClicksTheDefaultButtonAndEscTheCancelButton)
{
    form->line->SetFocus();
    PressKey(VK_RETURN);
    EXPECT_EQ(form->clicks, "ok;");
    PressKey(VK_ESCAPE);
    EXPECT_EQ(form->clicks, "ok;cancel;");
    // Not while the default button is disabled.
    form->ok->SetEnabled(false);
    PressKey(VK_RETURN);
    EXPECT_EQ(form->clicks, "ok;cancel;");
}

TEST_F(DialogFormTest, TabGoesThroughTheControlsInOrderAlsoOutOfTheMultiLineEdit)
{
    form->line->SetFocus();
    const HWND order[] = {form->lines->Handle(), form->check->Handle(), form->ok->Handle(),
                          form->cancel->Handle(), form->line->Handle()};
    for (HWND expected : order) {
        PressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), expected);
    }
}

TEST_F(DialogFormTest, EnterStartsANewLineInTheMultiLineEdit)
{
    form->lines->SetFocus();
    SendMessageA(form->lines->Handle(), WM_CHAR, 'a', 1);
    PressKey(VK_RETURN);
    SendMessageA(form->lines->Handle(), WM_CHAR, 'b', 1);
    EXPECT_EQ(form->lines->Text(), "a\r\nb");
    EXPECT_EQ(form->clicks, "");
}

TEST_F(DialogFormTest, TheCheckBoxTogglesOnSpaceAndTellsItsClick)
{
    form->check->SetChecked(true);
    EXPECT_TRUE(form->check->Checked());
    EXPECT_EQ(form->clicks, "") << "set from code: no click";
    form->check->SetFocus();
    PressKey(VK_SPACE);
    EXPECT_FALSE(form->check->Checked());
    EXPECT_EQ(form->clicks, "check;");
}

} // namespace
