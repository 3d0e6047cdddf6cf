#pragma once
// Windows of the form layer: the common base of every control (TControl),
// the containers that hold them (TWinControl: forms and panels), the
// top-aligned layout, the font every control uses, and the hand-over of
// WM_COMMAND and WM_NOTIFY to the child window that sent them.
//
// Notifications. A child control reports to its parent window (WM_COMMAND
// with the child's handle in lParam, WM_NOTIFY with it in NMHDR::hwndFrom).
// The window procedure of every container passes such a message to the
// handler registered for that child handle: our own controls register
// themselves (TControl::WMCommand / WMNotify); a child window created by
// other code, such as a combo box of its own, calls RegisterCommandHandler
// or RegisterNotifyHandler with its handle and gets its notifications the
// same way. A container also passes WM_CTLCOLOR* to the child (CtlColor).
//
// Exceptions. An exception that leaves an event handler run from a window
// procedure (notifications, key presses, clicks, close requests) is handed
// to HandleException (components/exception_handler.h) and the message loop
// goes on; handlers run from code (SetText, Close, Execute) pass their
// exceptions to that code.
//
// Layout. A container places its children in creation order: alTop children
// are stacked from the top, each as wide as the container's client area,
// with its own height; an alClient child fills what is left below them;
// alNone children keep their own position and size. Hidden children take no
// room. The layout runs again whenever a child is shown, hidden, resized or
// realigned, and when the container's size changes.
//
// Threads: everything here belongs to the thread that created the windows
// (the main thread); nothing is locked.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "components/core/component.h"

enum TAlign { alNone, alTop, alClient };

// --- notification hand-over -------------------------------------------------

// code is the notification code (HIWORD of wParam: EN_CHANGE, CBN_SELCHANGE,
// BN_CLICKED, ...).
using TCommandHandler = std::function<void(WORD code)>;
// The result is what the parent's window procedure returns for WM_NOTIFY.
using TNotifyHandler = std::function<LRESULT(NMHDR* header)>;

// Registers the handler of WM_COMMAND / WM_NOTIFY that child sends to any of
// our containers, replacing an earlier one. Exceptions of the handler go to
// HandleException.
void RegisterCommandHandler(HWND child, TCommandHandler handler);
void RegisterNotifyHandler(HWND child, TNotifyHandler handler);
// Forgets both handlers of child; call it before the child is destroyed.
void UnregisterChildHandlers(HWND child);

// What the window procedure of a container does with WM_COMMAND, WM_NOTIFY
// and WM_CTLCOLOR*: true when a registered child took the message, with the
// window procedure's result in result. Containers of other code may use it.
bool DispatchChildMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Drops the handlers of child windows that no longer exist. A container
// calls it when its window has gone (WM_NCDESTROY), so that a handle value
// the system hands out again never reaches a stale handler.
void ForgetDestroyedChildren();

// The font of every control: the system's message font (Segoe UI on current
// systems), or the default GUI font when that cannot be had. Shared, owned
// by the layer, never to be deleted by callers.
HFONT DefaultFont();

// The screen's logical resolution (96 at 100 %).
int ScreenPixelsPerInch();

// Width and height of text in the default font.
SIZE TextExtent(const std::string& text);
// The size of a static control's caption in the default font: each line
// (CR LF between them) measured, the widest counted; with accelChar a '&'
// marks an access key and takes no room ("&&" is one '&').
SIZE CaptionExtent(const std::string& text, bool accelChar);

// --- strings shown by a control ----------------------------------------------

// The item list of a combo box, the lines of a memo.
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual int Count() const = 0;
    virtual std::string Strings(int index) const = 0;
    // Appends a line; returns its index.
    virtual int Add(const std::string& text) = 0;
    virtual void Clear() = 0;
    std::vector<std::string> ToVector() const;
};

// --- controls ------------------------------------------------------------------

class TWinControl;

class TControl : public TComponent {
public:
    // This control as a container of others; nullptr when it holds none.
    virtual TWinControl* AsWinControl() { return nullptr; }
    // parent is the container the control lives in; it must outlive the
    // control or tell it when it goes first (it does).
    TControl(TComponent* owner, TWinControl* parent);
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    HWND Handle() const { return handle_; }
    TWinControl* Parent() const { return parent_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    virtual void SetBounds(int left, int top, int width, int height);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign value);

    // Whether the control itself is meant to be shown; a visible control of
    // a hidden form is Visible() all the same.
    virtual bool Visible() const { return visible_; }
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    bool Enabled() const;
    void SetEnabled(bool value);

    // Gives the control the keyboard focus.
    void SetFocus();

    // Multiplies position and size by multiplier / divider (a container
    // scales its children too); used to fit a layout made for 96 pixels per
    // inch to the screen's resolution.
    virtual void ScaleBy(int multiplier, int divider);

protected:
    // Creates the window as a child of the parent with the stored bounds,
    // gives it the default font and registers its notification handlers.
    // Derived constructors call it once.
    void CreateHandle(const char* className, const char* text, DWORD style, DWORD exStyle);
    // The window's real position and size for the stored bounds (a combo box
    // adds its drop-down list).
    virtual void ApplyBounds();

    // Notifications the control sent to its parent; run inside the parent's
    // window procedure.
    virtual void WMCommand(WORD code, WORD id);
    virtual LRESULT WMNotify(NMHDR* header);
    // WM_CTLCOLOR* for this control: true with the brush to paint with.
    virtual bool CtlColor(HDC dc, HBRUSH& brush);

    // Sets the stored bounds without moving the window (layout).
    void StoreBounds(int left, int top, int width, int height);
    void SetHandle(HWND handle) { handle_ = handle; }
    void SetVisibleFlag(bool value) { visible_ = value; }

private:
    friend class TWinControl;
    friend bool DispatchChildMessage(UINT, WPARAM, LPARAM, LRESULT&);
    // The parent's window is going away with all its children.
    void ParentDestroyed();

    HWND handle_ = nullptr;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
};

// A control that holds other controls and lays them out.
class TWinControl : public TControl {
public:
    TWinControl* AsWinControl() override { return this; }
    TWinControl(TComponent* owner, TWinControl* parent);
    ~TWinControl() override;
    const char* ClassName() const override { return "TWinControl"; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(index); }

    int ClientWidth() const;
    int ClientHeight() const;

    // Places the children again (see the layout rules at the top).
    void Realign();

    // Scales the children (ours and child windows of other code) too.
    void ScaleBy(int multiplier, int divider) override;

protected:
    // Scales every child: our controls and other child windows.
    void ScaleChildren(int multiplier, int divider);

    // Called after every layout with the bottom of the lowest visible alTop
    // child (0 when there is none); forms size themselves to it.
    virtual void AlignedHeightChanged(int topAlignedHeight);

    // The common part of a container's window procedure: notifications to
    // the children, layout on WM_SIZE. True when the message was handled.
    bool HandleContainerMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // No layout runs from now on (the container is being destroyed).
    void StopLayout() { aligning_ = true; }
    void ResumeLayout() { aligning_ = false; }
    // Forgets the children before the container's window goes (the window
    // takes theirs with it); no layout runs after this.
    void ReleaseChildren();

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    std::vector<TControl*> controls_;
    bool aligning_ = false;
};
