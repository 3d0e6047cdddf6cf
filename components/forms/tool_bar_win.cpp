/*
 * Keeps button objects and the buttons of a native toolbar control in step. Each TToolButton
 * stores its own state, and Apply() writes all of it to the control, which knows the button by the
 * command id that AddButton gave it. A click comes back with that id through WMCommand to Click(),
 * which runs the action or OnClick. After a change of content or size AdjustSize() measures the
 * row again. Button, toolbar, action and image list may go in different orders, so each link is
 * cut from the side that goes first.
 */
#include "components/forms/tool_bar_win.h"

#include <algorithm>

// --- TToolButton -----------------------------------------------------------------

TToolButton::TToolButton(TComponent* owner, TToolBar* toolBar) : TComponent(owner), toolBar_(toolBar)
{
    if (toolBar_) toolBar_->AddButton(this);
}

TToolButton::~TToolButton()
{
    // The action must forget the button first, or a later change would call a destroyed client.
    // toolBar_ is already null when the toolbar went first.
    if (action_) action_->UnregisterClient(this);
    action_ = nullptr;
    if (toolBar_) toolBar_->RemoveButton(this);
}

void TToolButton::SetAction(TAction* action)
{
    // Setting the same action again changes nothing, so a caption set by hand since then stays.
    if (action == action_) return;
    if (action_) action_->UnregisterClient(this);
    action_ = action;
    if (action_) {
        action_->RegisterClient(this);
        SyncFromAction();
    }
}

void TToolButton::ActionChanged(TAction* action)
{
    if (action == action_) SyncFromAction();
}

void TToolButton::ActionDestroying(TAction* action)
{
    // Only the pointer is dropped; the button keeps the last caption and states it took over.
    if (action == action_) action_ = nullptr;
}

void TToolButton::SyncFromAction()
{
    // Click() comes here after Execute(), during which the action may have been unbound or
    // destroyed.
    if (!action_) return;
    caption_ = action_->Caption();
    enabled_ = action_->Enabled();
    down_ = action_->Checked();
    Apply();
}

void TToolButton::SetCaption(const std::string& value)
{
    caption_ = value;
    Apply();
}

void TToolButton::SetImageIndex(int value)
{
    imageIndex_ = value;
    Apply();
}

void TToolButton::SetStyle(TToolButtonStyle value)
{
    style_ = value;
    Apply();
}

void TToolButton::SetEnabled(bool value)
{
    enabled_ = value;
    Apply();
}

void TToolButton::SetDown(bool value)
{
    down_ = value;
    Apply();
}

void TToolButton::Click()
{
    // A bound action takes the click alone; OnClick runs only without one.
    if (action_) {
        try {
            action_->Execute();
        } catch (...) {
            // The control has already toggled a check button, so its look must be set back to the
            // action's state even when the handler throws.
            SyncFromAction();
            throw;
        }
        // The control toggles a check button by itself; the action decides.
        SyncFromAction();
        return;
    }
    if (OnClick) OnClick(this);
}

void TToolButton::Apply()
{
    // Without a control the setters still store their values; there is just nothing to show them
    // on.
    if (!toolBar_ || !toolBar_->Handle()) return;
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_IMAGE | TBIF_STATE | TBIF_STYLE | TBIF_SIZE;
    // To the control an image of -1 means "ask by callback", so the stored -1 for no picture has
    // to become I_IMAGENONE.
    info.iImage = imageIndex_ >= 0 ? imageIndex_ : I_IMAGENONE;
    info.fsState = static_cast<BYTE>((enabled_ ? TBSTATE_ENABLED : 0) |
                                     (style_ == tbsCheck && down_ ? TBSTATE_CHECKED : 0));
    info.fsStyle = static_cast<BYTE>(style_ == tbsCheck ? BTNS_CHECK : BTNS_BUTTON);
    info.cx = static_cast<WORD>(toolBar_->buttonWidth_);
    // pszText wants a writable pointer, so a copy is passed, which lives until SendMessageA
    // returns.
    std::string text = caption_;
    info.pszText = text.data();
    SendMessageA(toolBar_->Handle(), TB_SETBUTTONINFOA, static_cast<WPARAM>(commandId_),
                 reinterpret_cast<LPARAM>(&info));
    toolBar_->AdjustSize();
}

// --- TToolBar ----------------------------------------------------------------------

void TToolBar::SetMaxTextRows(int value)
{
    // Values below 1 count as 1. Above 1, WMNotify hands the drawing to CustomDraw.
    maxTextRows_ = value < 1 ? 1 : value;
    if (!Handle()) return;
    SendMessageA(Handle(), TB_SETMAXTEXTROWS, static_cast<WPARAM>(maxTextRows_), 0);
    ApplyButtonSize();
    AdjustSize();
}

TToolBar::TToolBar(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    StoreBounds(0, 0, 150, 29);
    // CCS_NORESIZE and CCS_NOPARENTALIGN keep the control from choosing its own size and place,
    // which AdjustSize() and the parent's layout decide.
    CreateHandle(TOOLBARCLASSNAMEA, "",
                 TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE |
                     CCS_NOPARENTALIGN | CCS_TOP,
                 0);
    if (!Handle()) return;
    // The control has to know the size of TBBUTTON before the first button is added.
    SendMessageA(Handle(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(Handle(), TB_SETMAXTEXTROWS, 1, 0);
    // The tooltips' requests for their text come to the toolbar's parent
    // from the tooltip window.
    tooltips_ = reinterpret_cast<HWND>(SendMessageA(Handle(), TB_GETTOOLTIPS, 0, 0));
    if (tooltips_) RegisterNotifyHandler(tooltips_, [this](NMHDR* header) { return TooltipNotify(header); });
    ApplyButtonSize();
    AdjustSize();
}

TToolBar::~TToolBar()
{
    if (imageList_) RemoveFreeNotification(imageList_);
    if (tooltips_) UnregisterChildHandlers(tooltips_);
    // The buttons are not deleted here; they only lose their pointer back, so that their
    // destructors and Apply() leave the toolbar alone.
    for (TToolButton* button : buttons_) button->ToolBarDestroyed();
    buttons_.clear();
}

void TToolBar::SetImages(TImageList* images)
{
    // Setting the same list again keeps its notification.
    if (imageList_ && imageList_ != images) RemoveFreeNotification(imageList_);
    imageList_ = images;
    if (images) FreeNotification(images);
    SetImages(images ? images->Handle() : static_cast<HIMAGELIST>(nullptr));
}

void TToolBar::Notification(TComponent* component, TOperation operation)
{
    TControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == imageList_) {
        imageList_ = nullptr;
        // The cast picks the HIMAGELIST overload; a plain nullptr would fit both.
        SetImages(static_cast<HIMAGELIST>(nullptr));
    }
}

void TToolBar::SetImages(HIMAGELIST images)
{
    images_ = images;
    if (!Handle()) return;
    if (images) {
        int cx = 0, cy = 0;
        if (ImageList_GetIconSize(images, &cx, &cy))
            SendMessageA(Handle(), TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
    }
    SendMessageA(Handle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    ApplyButtonSize();
    for (TToolButton* button : buttons_) button->Apply();
    AdjustSize();
}

void TToolBar::SetButtonSize(int width, int height)
{
    buttonWidth_ = std::max(1, width);
    buttonHeight_ = std::max(1, height);
    ApplyButtonSize();
    // Apply() sends the width for each button separately, so a new width has to go through all of
    // them.
    for (TToolButton* button : buttons_) button->Apply();
    AdjustSize();
}

void TToolBar::ScaleBy(int multiplier, int divider)
{
    if (divider <= 0 || multiplier == divider) return;
    TControl::ScaleBy(multiplier, divider);
    // MulDiv rounds to the nearest: at 3/2 a button of 23 by 22 becomes 35 by 33.
    SetButtonSize(MulDiv(buttonWidth_, multiplier, divider), MulDiv(buttonHeight_, multiplier, divider));
}

void TToolBar::ApplyButtonSize()
{
    if (!Handle()) return;
    // Equal minimum and maximum widths keep a long caption from widening its button.
    SendMessageA(Handle(), TB_SETBUTTONWIDTH, 0, MAKELPARAM(buttonWidth_, buttonWidth_));
    SendMessageA(Handle(), TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonWidth_, buttonHeight_));
}

void TToolBar::SetAutoSize(bool value)
{
    autoSize_ = value;
    AdjustSize();
}

void TToolBar::AdjustSize()
{
    if (!autoSize_ || !Handle()) return;
    int height = 0;
    for (const TToolButton* button : buttons_) height = std::max<int>(height, ButtonRect(button).bottom);
    // With no button to measure, the control's general button size gives the height.
    if (height <= 0) {
        LRESULT size = SendMessageA(Handle(), TB_GETBUTTONSIZE, 0, 0);
        height = HIWORD(size);
    }
    if (height > 0 && height != Height()) SetHeight(height);
}

RECT TToolBar::ButtonRect(const TToolButton* button) const
{
    RECT rc{};
    if (Handle() && button)
        SendMessageA(Handle(), TB_GETRECT, static_cast<WPARAM>(button->commandId_),
                     reinterpret_cast<LPARAM>(&rc));
    return rc;
}

int TToolBar::IndexOf(const TToolButton* button) const
{
    if (!Handle()) return -1;
    return static_cast<int>(
        SendMessageA(Handle(), TB_COMMANDTOINDEX, static_cast<WPARAM>(button->commandId_), 0));
}

void TToolBar::AddButton(TToolButton* button)
{
    // Ids count up and are not reused after a removal, so an id stands for one button only.
    button->commandId_ = nextCommandId_++;
    buttons_.push_back(button);
    if (!Handle()) return;
    TBBUTTON tb{};
    tb.iBitmap = I_IMAGENONE;
    tb.idCommand = button->commandId_;
    tb.fsState = TBSTATE_ENABLED;
    tb.fsStyle = BTNS_BUTTON;
    tb.iString = reinterpret_cast<INT_PTR>("");
    SendMessageA(Handle(), TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&tb));
    // The button was added blank; this writes its stored state into it.
    button->Apply();
}

void TToolBar::RemoveButton(TToolButton* button)
{
    auto it = std::find(buttons_.begin(), buttons_.end(), button);
    if (it == buttons_.end()) return;
    // The control's indexes shift when a button goes, so the index is looked up at removal and not
    // stored.
    int index = IndexOf(button);
    buttons_.erase(it);
    if (index >= 0) SendMessageA(Handle(), TB_DELETEBUTTON, static_cast<WPARAM>(index), 0);
    AdjustSize();
}

LRESULT TToolBar::WMNotify(NMHDR* header)
{
    if (header->code == NM_CUSTOMDRAW && maxTextRows_ > 1)
        return CustomDraw(reinterpret_cast<NMTBCUSTOMDRAW*>(header));
    return TControl::WMNotify(header);
}

LRESULT TToolBar::CustomDraw(NMTBCUSTOMDRAW* draw)
{
    NMCUSTOMDRAW& cd = draw->nmcd;
    // Asks for a call per button; without it the item stage below would not come.
    if (cd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const TToolButton* button = nullptr;
    for (const TToolButton* b : buttons_)
        if (static_cast<DWORD_PTR>(b->commandId_) == cd.dwItemSpec) button = b;
    if (!button) return CDRF_DODEFAULT;

    const HDC dc = cd.hdc;
    RECT rc = cd.rc;
    const bool disabled = (cd.uItemState & CDIS_DISABLED) || !button->enabled_;
    const bool down = (cd.uItemState & (CDIS_SELECTED | CDIS_CHECKED)) || button->down_;
    const bool hot = cd.uItemState & CDIS_HOT;
    if (down) {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_3DLIGHT));
        DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT);
    } else if (hot && !disabled) {
        DrawEdge(dc, &rc, BDR_RAISEDINNER, BF_RECT);
    }
    const int offset = down ? 1 : 0;

    int imageWidth = 0, imageHeight = 0;
    if (images_) ImageList_GetIconSize(images_, &imageWidth, &imageHeight);
    // With 32x32 pictures, a button of 60 by 52 at 0,0 has its picture at 14,4 and its caption
    // from 38 to 50. Pressed, the picture moves to 15,5 and the caption starts at 39. A button
    // without a picture still leaves the list's picture height free, so captions line up.
    const int imageTop = rc.top + 4 + offset;
    if (images_ && button->imageIndex_ >= 0) {
        ImageList_DrawEx(images_, button->imageIndex_, dc,
                         rc.left + (rc.right - rc.left - imageWidth) / 2 + offset, imageTop, 0, 0, CLR_NONE,
                         CLR_DEFAULT, disabled ? ILD_BLEND50 : ILD_TRANSPARENT);
    }

    RECT text{rc.left + 2 + offset, imageTop + imageHeight + 2, rc.right - 2 + offset, rc.bottom - 2};
    const HGDIOBJ oldFont = SelectObject(dc, DefaultFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextA(dc, button->caption_.c_str(), static_cast<int>(button->caption_.size()), &text,
              DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The device context belongs to the control and gets its font back.
    SelectObject(dc, oldFont);
    // Otherwise the control would draw its own button over this one.
    return CDRF_SKIPDEFAULT;
}

LRESULT TToolBar::TooltipNotify(NMHDR* header)
{
    if (header->code != TTN_GETDISPINFOA && header->code != TTN_GETDISPINFOW) return 0;
    const TToolButton* found = nullptr;
    for (const TToolButton* button : buttons_)
        if (static_cast<UINT_PTR>(button->commandId_) == header->idFrom) found = button;
    // The tooltip may read the ANSI text after this returns, so it is kept in a member and not in
    // a local.
    tooltipText_ = found ? found->caption_ : std::string();
    if (header->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
        info->hinst = nullptr;
        info->lpszText = tooltipText_.data();
    } else {
        // The caption in the ANSI code page, widened.
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        info->hinst = nullptr;
        int n = MultiByteToWideChar(CP_ACP, 0, tooltipText_.c_str(), -1, info->szText,
                                    static_cast<int>(sizeof info->szText / sizeof info->szText[0]));
        // A failed conversion returns 0 and may leave part of the text behind, so the tooltip is
        // emptied.
        if (n == 0) info->szText[0] = L'\0';
        info->szText[sizeof info->szText / sizeof info->szText[0] - 1] = L'\0';
        info->lpszText = info->szText;
    }
    return 0;
}

void TToolBar::WMCommand(WORD, WORD id)
{
    for (TToolButton* button : buttons_) {
        if (button->commandId_ != id) continue;
        // The control has toggled the button itself, so down_ is read back before OnClick runs.
        // With an action, Click() takes the state from there.
        if (!button->action_ && button->style_ == tbsCheck)
            button->down_ = SendMessageA(Handle(), TB_ISBUTTONCHECKED, id, 0) != 0;
        button->Click();
        // Leaves the loop at once, since a click's handler may add or remove buttons and so
        // invalidate the iteration.
        return;
    }
}
