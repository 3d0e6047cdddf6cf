#pragma once
// The notification-area (tray) icon: the picture IconIndex of an image list
// with the tooltip Hint. A left click raises OnClick, a right click opens
// PopupMenu at the cursor. The icon is added again when the shell announces
// a new taskbar ("TaskbarCreated"), and also at the next change when an
// earlier add failed; it is removed when the component is destroyed. With
// MinimizeToTray, minimizing the application hides its main form instead.
//
// The shell is reached through Shell_NotifyIconA (injectable for tests) on
// behalf of a hidden top-level window of the creating thread, which receives
// the icon's mouse messages and the taskbar broadcast.

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>

#include "components/ui/action.h"
#include "components/ui/application_win.h"
#include "components/core/component.h"
#include "components/core/hidden_window_win.h"
#include "components/ui/image_list_win.h"
#include "components/ui/popup_menu_win.h"
#include "components/core/window_messages_win.h"

using TShellNotifyFunction = std::function<BOOL(DWORD message, NOTIFYICONDATAA* data)>;

class TTrayIcon : public TComponent {
public:
    // The tooltip holds at most this many characters; a longer Hint is cut.
    static constexpr size_t kMaxTipLength = 127;

    explicit TTrayIcon(TComponent* owner = nullptr, TApplication* application = Application,
                       TShellNotifyFunction shellNotify = nullptr);
    ~TTrayIcon() override;
    const char* ClassName() const override { return "TTrayIcon"; }

    TImageList* Icons() const { return icons_; }
    void SetIcons(TImageList* icons);
    int IconIndex() const { return iconIndex_; }
    void SetIconIndex(int index);
    // The text as set; the shell gets its first kMaxTipLength characters.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);
    bool MinimizeToTray() const { return minimizeToTray_; }
    void SetMinimizeToTray(bool value);

    TNotifyEvent OnClick;

    // While a hold exists, the icon's mouse messages are not acted on: each
    // is put back at the end of the window's queue, for the message loop to
    // act on once the holder is done. The shell may send them rather than
    // post them, and a thread that handles only sent messages while it is
    // busy (as the program does while it types a packet) would otherwise
    // open the menu or the window in the middle of its work. The holder
    // must not dispatch posted messages meanwhile.
    class MouseHold {
    public:
        explicit MouseHold(TTrayIcon& icon) : icon_(icon) { ++icon_.mouseHolds_; }
        ~MouseHold() { --icon_.mouseHolds_; }
        MouseHold(const MouseHold&) = delete;
        MouseHold& operator=(const MouseHold&) = delete;

    private:
        TTrayIcon& icon_;
    };

    // Shows a balloon notification from the icon (an information icon, the
    // title and the text, cut to what the shell holds: 63 and 255
    // characters). The icon is added first if the shell does not have it.
    // False when the icon is hidden or the shell refused the balloon.
    bool ShowBalloon(const std::string& title, const std::string& text);
    static constexpr size_t kMaxBalloonTitleLength = 63;
    static constexpr size_t kMaxBalloonTextLength = 255;

    // Whether the shell has the icon at the moment.
    bool IconAdded() const { return added_; }
    // The hidden window that owns the icon.
    HWND Handle() const { return wnd_.Handle(); }
    // The message the shell sends to Handle() for mouse actions on the icon.
    static constexpr UINT kCallbackMessage = kTrayIconMessage;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void UpdateIcon();
    void RemoveIcon();
    void FillData(NOTIFYICONDATAA& data, UINT flags) const;
    void MouseMessage(UINT mouseMsg);
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

    TApplication* application_;
    TShellNotifyFunction shellNotify_;
    THiddenWindow wnd_;
    TImageList* icons_ = nullptr;
    int iconIndex_ = 0;
    std::string hint_;
    bool visible_ = false;
    bool added_ = false;
    bool minimizeToTray_ = false;
    bool afterDoubleClick_ = false;
    TPopupMenu* popupMenu_ = nullptr;
    int mouseHolds_ = 0;
};

// Shows the window (restoring it when minimized) and brings it to the
// front: what a tray click does to the main form.
void ShowAndBringToFront(HWND window);
