#pragma once
// A top-level window of the program: a small fixed dialog frame (caption
// and close box, no resizing, no minimize or maximize box) that holds
// controls laid out as described in control_win.h.
//
// Creating. The window exists (hidden) once the constructor has run; the
// derived window builds its controls and then calls DoCreate(), which runs
// OnCreate. An exception that leaves OnCreate goes to HandleException and
// ends OnCreate there.
//
// Closing. Close() (and the title-bar close button, Alt+F4, which send
// WM_CLOSE) asks OnClose with the action caHide preset; the handler may
// change it:
//   caNone      nothing happens;
//   caHide      the window is hidden;
//   caMinimize  the window is minimized;
//   caFree      the window is hidden (it is freed with its owner).
// For the main form (SetMainForm(true)) every action other than caNone ends
// the application instead: the form calls the application terminator, which
// the application object installs (SetApplicationTerminator); without one,
// PostQuitMessage(0) ends the message loop. Exceptions of OnClose pass to
// the caller of Close(); from WM_CLOSE they go to HandleException and the
// window stays as it was.
//
// Resolution. The layout is given in pixels at 96 pixels per inch; with
// Scaled on (the default) DoCreate first scales the client size and every
// control by the screen's resolution (ScreenPixelsPerInch() / 96), as the
// program declares itself DPI-aware and the system does not stretch it.
// Positions on the screen are not scaled. Image lists are the caller's: at
// 144 pixels per inch a toolbar wants 48-pixel pictures.
//
// AutoSize. While it is on, the client height is the sum of the heights of
// the visible top-aligned children, recomputed whenever they change; the
// client width stays as set.
//
// Keyboard. The message loop passes each message to IsFormDialogMessage
// first, which gives the forms dialog navigation (Tab, Shift+Tab between
// controls, also out of a multi-line edit; Enter clicks the form's default
// button and Esc its cancel button, button_win.h); the form remembers which
// control had the focus when it is deactivated and gives it back when it is
// activated again.

#include <functional>
#include <string>

#include "components/forms/control_win.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

// What closing the main form runs (the application object's Terminate).
// Returns the previous one. Null restores the default, PostQuitMessage(0).
std::function<void()> SetApplicationTerminator(std::function<void()> terminate);

// Dialog navigation for the forms: true when msg was a dialog key of one of
// our forms and has been handled; the message loop then neither translates
// nor dispatches it.
bool IsFormDialogMessage(MSG& msg);

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner = nullptr);
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }

    std::string Caption() const;
    void SetCaption(const std::string& value);

    // Left, Top, Width and Height (TControl) are the outer bounds on the
    // screen; SetLeft / SetTop place the window at its design position.
    void SetClientWidth(int value);
    void SetClientHeight(int value);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);

    // Whether closing this form ends the application.
    bool IsMainForm() const { return mainForm_; }
    void SetMainForm(bool value) { mainForm_ = value; }

    // Shown on the screen (not minimized away from it: a minimized window
    // is visible too, as in the system's sense).
    bool Visible() const override;
    // Showing activates the window and brings it to the front.
    void SetVisible(bool value) override;

    void Close();
    // Scales the layout (when Scaled), then runs OnCreate.
    void DoCreate();

    bool Scaled = true;
    // Client size and controls times multiplier / divider.
    void ScaleBy(int multiplier, int divider) override;

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;
    // The end of the session (WM_QUERYENDSESSION, WM_ENDSESSION), as the
    // system sends it to top-level windows: the handler sets the message's
    // result; without one the system's default answers.
    std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)> OnSessionEnd;

protected:
    void AlignedHeightChanged(int topAlignedHeight) override;

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void SyncBounds();

    bool autoSize_ = false;
    bool mainForm_ = false;
    HWND lastFocus_ = nullptr;
};
