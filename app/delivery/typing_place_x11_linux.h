#pragma once
// Where keys would go on an X11 display (typing_place.h): the window in
// front as the window manager names it (_NET_ACTIVE_WINDOW on the root
// window; the input focus where no window manager sets it), what a target
// rule sees of it (its title, _NET_WM_NAME or WM_NAME, and its program's
// file name from _NET_WM_PID), and whether the session is locked (the
// screen saver of the X server is on).
//
// Threading: the main thread's. It keeps a display connection of its own,
// watched by the event loop: a change of the window in front calls
// OnPlaceChanged; where no window manager tells, a timer looks again every
// second while something waits (Watching).

#include <xcb/xcb.h>

#include <functional>
#include <string>

#include "app/delivery/typing_place.h"

class TEventLoop;

class TX11PlaceWatch {
public:
    // Raises Exception when the display cannot be opened.
    explicit TX11PlaceWatch(TEventLoop& loop);
    ~TX11PlaceWatch();
    TX11PlaceWatch(const TX11PlaceWatch&) = delete;
    TX11PlaceWatch& operator=(const TX11PlaceWatch&) = delete;

    TTypingPlace PlaceNow(bool withFacts);
    void* WindowInFront();
    bool WindowOpen(const void* window);
    // Looks again every second while on (received data waits).
    void SetWatching(bool on);

    std::function<void()> OnPlaceChanged;

private:
    xcb_window_t ActiveWindow();
    std::string Caption(xcb_window_t window);
    std::string Exe(xcb_window_t window);
    xcb_atom_t Atom(const char* name);
    void OnEvents();

    TEventLoop& loop_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t activeAtom_ = 0, pidAtom_ = 0, nameAtom_ = 0, utf8Atom_ = 0;
    int watch_ = 0;
    int timer_ = 0;
};
