#pragma once
// Where keys would go now on Windows (typing_place.h), and a watch that
// calls back when that may have changed: the window in front changed
// (EVENT_SYSTEM_FOREGROUND, out of context, so nothing runs while nothing
// changes) or the session was locked or unlocked (session notices). The
// callback runs on the main thread from its message loop. Main thread only.

#include <functional>

#include "app/delivery/typing_place.h"

class TTypingPlaceWatch {
public:
    explicit TTypingPlaceWatch(std::function<void()> changed);
    ~TTypingPlaceWatch();
    TTypingPlaceWatch(const TTypingPlaceWatch&) = delete;
    TTypingPlaceWatch& operator=(const TTypingPlaceWatch&) = delete;

    // The window in front, whether the user's unlocked desktop is, and
    // whether the window is a SerWedge's (instance_windows_win.h); what a
    // target rule sees of the window only withFacts.
    TTypingPlace Now(bool withFacts) const;
    static void* WindowInFront();
    static bool WindowOpen(const void* window);
    // The last window of another program (not a SerWedge) that came to
    // the front since the watch began (null: none yet), as a rule sees it:
    // what the Options window's Try it shows, since our own window is in
    // front then.
    static void* LastOtherWindow();
    static TWindowFacts FactsOf(void* window);

    // While data waits, the place is also looked at every periodMs, in
    // case a change came without its notice (a desktop switch tells
    // nothing, nor does another instance's typing lock when it comes
    // free); never while nothing waits (0).
    void RecheckWhileWaiting(unsigned periodMs);

    // The session's lock, as its notices told it.
    bool Locked() const { return locked_; }
    // Handles the watch's own window's messages.
    long long Handle(unsigned message, unsigned long long wparam);

private:
    std::function<void()> changed_;
    void* window_ = nullptr;
    void* hook_ = nullptr;
    bool sessionNotices_ = false;
    bool locked_ = false;
};
