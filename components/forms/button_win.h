#pragma once
// A push button, and a check box.
//
// OnClick runs when the user clicks the control or presses Space on it;
// for a button also when Enter (a Default button) or Esc (a Cancel button)
// is pressed in its form. A form hands Enter to its Default button and Esc
// to its Cancel button only when the button is a child of the form itself
// (not of a panel in it).

#include <string>

#include "components/forms/control_win.h"

class TButton : public TControl {
public:
    TButton(TComponent* owner, TWinControl* parent);
    const char* ClassName() const override { return "TButton"; }

    std::string Caption() const;
    void SetCaption(const std::string& value);

    // Drawn as the default button; Enter in its form clicks it.
    void SetDefault(bool value);
    // Esc in its form clicks it.
    void SetCancel(bool value);
    // Clicks the button from code: runs OnClick, whose exceptions pass to
    // the caller.
    void Click();

    TNotifyEvent OnClick;

protected:
    void WMCommand(WORD code, WORD id) override;
};

class TCheckBox : public TControl {
public:
    TCheckBox(TComponent* owner, TWinControl* parent);
    const char* ClassName() const override { return "TCheckBox"; }

    std::string Caption() const;
    void SetCaption(const std::string& value);

    bool Checked() const;
    // Changes the mark without running OnClick.
    void SetChecked(bool value);

    TNotifyEvent OnClick;

protected:
    void WMCommand(WORD code, WORD id) override;
};
