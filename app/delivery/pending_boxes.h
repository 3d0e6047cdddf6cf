#pragma once
// Boxes that the typing path has to show, shown later from the main loop.
//
// Keys injected for a packet reach the focused window some time after they
// were sent; a modal box that opened at once would take the foreground and
// catch the keys still on their way. So a box is posted here instead, and
// shown once no key has been injected for the settle time (a timer of the
// main thread; messages are handled meanwhile). Posted boxes are shown one
// after the other, in the order they were posted, never one inside another.
// Keys injected while a box is open make the boxes behind it wait for the
// settle time again.
//
// Busy covers the time from the first post until the last box is closed;
// the owner keeps received data waiting meanwhile. Showing covers the boxes
// themselves; the owner stops its own timers then, so that nothing is typed
// into an open box.
//
// Main thread only: the timer calls back on the thread that created it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class TTimerHost;

// Time for injected keys to reach the focused window before a box opens.
inline constexpr uint32_t kBoxSettleMs = 300;

class TPendingBoxes {
public:
    // Shows one box and returns when it has been closed.
    using TBox = std::function<void()>;
    using TStateEvent = std::function<void(bool on)>;

    explicit TPendingBoxes(uint32_t settleMs = kBoxSettleMs);
    ~TPendingBoxes();
    TPendingBoxes(const TPendingBoxes&) = delete;
    TPendingBoxes& operator=(const TPendingBoxes&) = delete;

    // true when the first box is posted, false once the last one is closed.
    TStateEvent OnBusyChanged;
    // true before the first of a row of boxes opens, false after the last.
    TStateEvent OnShowingChanged;

    void Post(TBox box);
    // Keys were injected just now.
    void KeysInjected();

    bool Busy() const { return showing_ || !queue_.empty(); }
    bool Showing() const { return showing_; }
    size_t Waiting() const { return queue_.size(); }

private:
    void Settled();
    void Raise(const TStateEvent& event, bool on);

    uint32_t settleMs_;
    std::deque<TBox> queue_;
    std::unique_ptr<TTimerHost> timer_;
    bool showing_ = false;
    bool injectedWhileShowing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
