#pragma once
// The receiver of the X11 typing tests: a window of its own on the display,
// given the input focus, whose text is made from its own key events as an
// X client makes it, through libxkbcommon: the server's keymap (fetched
// again when it changes), a state that each key press and release moves,
// and the locale's compose table for dead keys. So the expectations come
// from the layout, not from the program's tables.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <string>

class TX11Receiver {
public:
    // Opens the display ($DISPLAY) and shows the window, titled title, with
    // the focus.
    explicit TX11Receiver(const std::string& title = "SerWedge test receiver");
    ~TX11Receiver();
    TX11Receiver(const TX11Receiver&) = delete;
    TX11Receiver& operator=(const TX11Receiver&) = delete;

    bool Ok() const { return window_ != 0; }
    xcb_window_t Window() const { return window_; }
    xcb_connection_t* Connection() const { return conn_; }

    // Reads the events that came, waiting up to timeoutMs for text to end
    // with expected; the text so far.
    const std::string& WaitForText(const std::string& expected, int timeoutMs = 10000);
    const std::string& Text() const { return text_; }
    void Clear() { text_.clear(); }
    // Gives the window the focus and names it the active window on the
    // root window, as a window manager does.
    void Focus();
    // Key presses that made no text (modifiers, dead keys) and those that
    // did, so far.
    int Presses() const { return presses_; }

private:
    void Handle(xcb_generic_event_t* event);
    void LoadKeymap();

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t window_ = 0;
    int32_t device_ = -1;
    uint8_t xkbEvent_ = 0;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    std::string text_;
    int presses_ = 0;
};
