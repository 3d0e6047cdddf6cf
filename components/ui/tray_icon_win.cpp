/*
 * Keeps one notification-area icon in step with the component's properties and turns the shell's
 * mouse messages into clicks and menus. The setters store their value and, where the shell shows
 * it, go through UpdateIcon, which sends the whole state and chooses between changing and adding
 * the icon. The flag added_ records whether the shell accepted the icon and decides what may be
 * sent next. Messages come back through the hidden window's WndProc, so that window must exist
 * before an icon is added and outlast its removal.
 */
#include "tray_icon_win.h"

#include <algorithm>

#include "components/core/exception_handler.h"

namespace {

const char kClassName[] = "SerWedgeTrayIconOwner";
// The shell identifies an icon by window and id together, so add, change and delete must use the
// same pair.
constexpr UINT kIconId = 1;

UINT TaskbarCreatedMessage()
{
    // The number is assigned at run time, so it is looked up once and compared with if; a case
    // label would need a constant.
    static const UINT msg = RegisterWindowMessageA("TaskbarCreated");
    return msg;
}

} // namespace

TTrayIcon::TTrayIcon(TComponent* owner, TApplication* application, TShellNotifyFunction shellNotify)
    : TComponent(owner), application_(application), shellNotify_(std::move(shellNotify))
{
    // Calling an empty std::function throws, so the real shell is put in here and later calls need
    // no check.
    if (!shellNotify_) shellNotify_ = [](DWORD m, NOTIFYICONDATAA* d) { return Shell_NotifyIconA(m, d); };
    // A top-level window (not message-only): broadcasts such as
    // "TaskbarCreated" reach only top-level windows.
    wnd_ = THiddenWindow(kClassName, WndProc, this, THiddenWindow::TKind::TopLevel);
    // Let the broadcast through to an elevated process too.
    if (wnd_.Handle())
        ChangeWindowMessageFilterEx(wnd_.Handle(), TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
}

TTrayIcon::~TTrayIcon()
{
    SendFreeNotifications();
    // The handler captures this, so it must leave the application before the object dies.
    SetMinimizeToTray(false);
    // Needs the window handle, hence before the window is given up.
    RemoveIcon();
    // Done here because hint_ and other members declared after wnd_ would otherwise be destroyed
    // while the window still exists.
    wnd_ = THiddenWindow();
}

void TTrayIcon::SetIcons(TImageList* icons)
{
    // Setting the same list again does nothing, so a picture changed inside it reaches the shell
    // at the next change of another property.
    if (icons == icons_) return;
    if (icons_) icons_->RemoveFreeNotification(this);
    icons_ = icons;
    if (icons) icons->FreeNotification(this);
    UpdateIcon();
}

void TTrayIcon::SetIconIndex(int index)
{
    if (index == iconIndex_) return;
    iconIndex_ = index;
    UpdateIcon();
}

void TTrayIcon::SetHint(const std::string& hint)
{
    if (hint == hint_) return;
    hint_ = hint;
    UpdateIcon();
}

void TTrayIcon::SetVisible(bool visible)
{
    if (visible == visible_) return;
    visible_ = visible;
    // Hiding leaves hint, list and index alone, so showing again adds the icon with their latest
    // values.
    if (visible)
        UpdateIcon();
    else
        RemoveIcon();
}

void TTrayIcon::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == popupMenu_) return;
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = menu;
    if (menu) menu->FreeNotification(this);
}

void TTrayIcon::SetMinimizeToTray(bool value)
{
    minimizeToTray_ = value;
    if (!application_) return;
    if (value) {
        application_->AddMinimizeHandler(this, [this] {
            // Asked at each minimize, so a main form set later is found too.
            const HWND main = application_->MainFormHandle();
            if (!main) return false;
            ShowWindow(main, SW_HIDE);
            return true;
        });
    } else {
        application_->RemoveMinimizeHandler(this);
    }
}

void TTrayIcon::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == icons_) {
        // Cleared before the update: the list is going away, and FillData must pick the default
        // picture instead of asking it.
        icons_ = nullptr;
        UpdateIcon();
    }
    if (component == popupMenu_) popupMenu_ = nullptr;
}

void TTrayIcon::FillData(NOTIFYICONDATAA& data, UINT flags) const
{
    data = NOTIFYICONDATAA{};
    data.cbSize = sizeof data;
    data.hWnd = wnd_.Handle();
    data.uID = kIconId;
    data.uFlags = flags;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icons_ ? icons_->Icons(iconIndex_) : nullptr;
    // Covers both a missing list and an index without a picture. This is a shared system icon, so
    // it must not be destroyed.
    if (!data.hIcon) data.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512)); // IDI_APPLICATION
    const size_t n = std::min(hint_.size(), kMaxTipLength);
    std::copy_n(hint_.data(), n, data.szTip);
    data.szTip[n] = '\0';
}

void TTrayIcon::UpdateIcon()
{
    if (!visible_ || !wnd_.Handle()) return;
    NOTIFYICONDATAA data;
    FillData(data, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // A refused change falls through to an add.
    if (added_ && shellNotify_(NIM_MODIFY, &data)) return;
    // Not there yet, or the shell lost it (a new taskbar we were not told of).
    added_ = shellNotify_(NIM_ADD, &data) != FALSE;
}

bool TTrayIcon::ShowBalloon(const std::string& title, const std::string& text)
{
    if (!visible_ || !wnd_.Handle()) return false;
    if (!added_) UpdateIcon();
    if (!added_) return false;
    NOTIFYICONDATAA data;
    // With NIF_INFO alone the shell leaves tooltip and picture as they are, although FillData has
    // filled them in.
    FillData(data, NIF_INFO);
    const size_t t = std::min(title.size(), kMaxBalloonTitleLength);
    std::copy_n(title.data(), t, data.szInfoTitle);
    data.szInfoTitle[t] = '\0';
    const size_t n = std::min(text.size(), kMaxBalloonTextLength);
    std::copy_n(text.data(), n, data.szInfo);
    data.szInfo[n] = '\0';
    data.dwInfoFlags = NIIF_INFO;
    return shellNotify_(NIM_MODIFY, &data) != FALSE;
}

void TTrayIcon::RemoveIcon()
{
    // Makes a second removal harmless, such as destruction after hiding.
    if (!added_) return;
    NOTIFYICONDATAA data;
    FillData(data, 0);
    shellNotify_(NIM_DELETE, &data);
    added_ = false;
}

void TTrayIcon::MouseMessage(UINT mouseMsg)
{
    switch (mouseMsg) {
    case WM_LBUTTONDBLCLK:
        // A double click gives one OnClick (its first click), not two.
        afterDoubleClick_ = true;
        break;
    case WM_LBUTTONUP:
        // The flag swallows one release and is cleared, so the next click counts again.
        if (afterDoubleClick_) {
            afterDoubleClick_ = false;
            break;
        }
        if (OnClick) OnClick(this);
        break;
    case WM_RBUTTONUP:
        if (popupMenu_) {
            POINT pt;
            GetCursorPos(&pt);
            popupMenu_->Popup(pt.x, pt.y, wnd_.Handle());
        }
        break;
    default: break;
    }
}

LRESULT CALLBACK TTrayIcon::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* self = WindowOwner<TTrayIcon>(wnd);
    if (self) {
        // An exception must not pass through Windows, which called this procedure.
        try {
            if (msg == kCallbackMessage) {
                if (self->mouseHolds_ > 0)
                    PostMessageA(wnd, msg, wp, lp);
                else
                    self->MouseMessage(static_cast<UINT>(lp));
                return 0;
            }
            if (msg == TaskbarCreatedMessage()) {
                // The shell started anew and knows no icons.
                self->added_ = false;
                // With added_ cleared this goes straight to NIM_ADD; for a hidden icon it does
                // nothing.
                self->UpdateIcon();
                return 0;
            }
        } catch (...) {
            HandleCurrentException();
            return 0;
        }
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

void ShowAndBringToFront(HWND window)
{
    if (!window) return;
    // SW_SHOW would leave a minimized window minimized.
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
    BringWindowToTop(window);
}
