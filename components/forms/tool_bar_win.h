#pragma once
// A toolbar of picture buttons with captions under the pictures: flat,
// transparent, in one row (no wrapping). With AutoSize (on by default) its
// height is that of its button row.
//
// A button bound to an action (TAction, components/action.h) shows the
// action's Caption, Enabled and Checked state and follows their changes;
// clicking it runs the action's Execute() (which updates the action first
// and does nothing when it is then disabled). A button of style tbsCheck
// stays down while its action is Checked (or, without an action, until it
// is clicked again). A button without an action runs OnClick.
// Exceptions of a click's handlers go to HandleException.
//
// Each button shows its caption as a tooltip too, which helps when the
// caption is wider than the button and shows cut short.
//
// The pictures come from an image list of the caller (SetImages); the
// toolbar does not own it. A TImageList (components/image_list_win.h) is
// dropped by the toolbar when it is destroyed first; a bare HIMAGELIST must
// outlive the toolbar.

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "components/ui/action.h"
#include "components/forms/control_win.h"
#include "components/ui/image_list_win.h"

class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck };

class TToolButton : public TComponent, private IActionClient {
public:
    // Appends a button to toolBar.
    TToolButton(TComponent* owner, TToolBar* toolBar);
    ~TToolButton() override;
    const char* ClassName() const override { return "TToolButton"; }

    TToolBar* ToolBar() const { return toolBar_; }

    TAction* Action() const { return action_; }
    // Binds the button to action (nullptr unbinds); the button takes over
    // the action's caption and states at once.
    void SetAction(TAction* action);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    // Index in the toolbar's image list, -1 for none.
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Pressed state of a tbsCheck button.
    bool Down() const { return down_; }
    void SetDown(bool value);

    TNotifyEvent OnClick;

    // What a click does, for code and tests; exceptions pass to the caller.
    void Click();

private:
    friend class TToolBar;
    void ActionChanged(TAction* action) override;
    void ActionDestroying(TAction* action) override;
    void ToolBarDestroyed() { toolBar_ = nullptr; }
    void SyncFromAction();
    void Apply(); // writes the stored state into the toolbar control

    TToolBar* toolBar_ = nullptr;
    TAction* action_ = nullptr;
    std::string caption_;
    int imageIndex_ = -1;
    TToolButtonStyle style_ = tbsButton;
    bool enabled_ = true;
    bool down_ = false;
    int commandId_ = 0;
};

class TToolBar : public TControl {
public:
    TToolBar(TComponent* owner, TWinControl* parent);
    ~TToolBar() override;
    const char* ClassName() const override { return "TToolBar"; }

    // The pictures of the buttons; not owned.
    void SetImages(TImageList* images);
    void SetImages(HIMAGELIST images);
    HIMAGELIST Images() const { return images_; }

    int ButtonWidth() const { return buttonWidth_; }
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonSize(int width, int height);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);

    // Lines of caption under a picture (1 by default); a longer caption is
    // wrapped at blanks, and what still does not fit ends with an ellipsis.
    // With more than one line the toolbar draws its buttons itself.
    int MaxTextRows() const { return maxTextRows_; }
    void SetMaxTextRows(int value);

    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    TToolButton* Buttons(int index) const { return buttons_.at(index); }

    // Scales the button size too.
    void ScaleBy(int multiplier, int divider) override;

    // The button's rectangle in the toolbar's client area.
    RECT ButtonRect(const TToolButton* button) const;

protected:
    void WMCommand(WORD code, WORD id) override;
    LRESULT WMNotify(NMHDR* header) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TToolButton;
    void AddButton(TToolButton* button);
    void RemoveButton(TToolButton* button);
    void ApplyButtonSize();
    void AdjustSize();
    int IndexOf(const TToolButton* button) const;

    LRESULT TooltipNotify(NMHDR* header);
    // With more than one caption line the buttons are drawn here: not every
    // toolbar control wraps captions.
    LRESULT CustomDraw(NMTBCUSTOMDRAW* draw);

    HWND tooltips_ = nullptr;
    std::string tooltipText_; // the text handed to the tooltip last
    HIMAGELIST images_ = nullptr;
    TImageList* imageList_ = nullptr;
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    int maxTextRows_ = 1;
    bool autoSize_ = true;
    int nextCommandId_ = 1;
    std::vector<TToolButton*> buttons_;
};
