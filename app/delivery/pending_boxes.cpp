#include "app/delivery/pending_boxes.h"

#include "packets/timer_host.h"

TPendingBoxes::TPendingBoxes(uint32_t settleMs)
    : settleMs_(settleMs), timer_(MakeTimerHost([this] { Settled(); }))
{
}

TPendingBoxes::~TPendingBoxes()
{
    *alive_ = false;
}

void TPendingBoxes::Post(TBox box)
{
    const bool wasBusy = Busy();
    queue_.push_back(std::move(box));
    // While boxes are being shown, the row goes on with this one.
    if (!showing_) timer_->Start(settleMs_);
    if (!wasBusy) Raise(OnBusyChanged, true);
}

void TPendingBoxes::KeysInjected()
{
    if (showing_) {
        injectedWhileShowing_ = true;
    } else if (!queue_.empty()) {
        timer_->Start(settleMs_);
    }
}

void TPendingBoxes::Settled()
{
    timer_->Kill();
    // A box's own message loop can get here; the row in progress goes on.
    if (showing_ || queue_.empty()) return;

    const std::shared_ptr<bool> alive = alive_;
    showing_ = true;
    injectedWhileShowing_ = false;
    Raise(OnShowingChanged, true);
    if (!*alive) return;
    while (!queue_.empty() && !injectedWhileShowing_) {
        const TBox box = std::move(queue_.front());
        queue_.pop_front();
        try {
            if (box) box();
        } catch (...) {
            // A box that could not be shown has nothing left to tell; the
            // boxes behind it are still shown.
        }
        if (!*alive) return;
    }
    showing_ = false;
    Raise(OnShowingChanged, false);
    if (!*alive) return;
    if (!queue_.empty()) {
        // Keys went out while a box was open: the rest waits for them.
        timer_->Start(settleMs_);
    } else {
        Raise(OnBusyChanged, false);
    }
}

void TPendingBoxes::Raise(const TStateEvent& event, bool on)
{
    if (!event) return;
    const TStateEvent copy = event; // the handler may replace itself
    copy(on);
}
