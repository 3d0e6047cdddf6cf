/*
 * Runs callbacks on one thread from three sources: ready descriptors, posted tasks and due timers.
 * Each turn in RunOnce sleeps in poll() until a descriptor is ready or the nearest timer is due,
 * then serves the three in that order. Post adds to a locked list and writes to an eventfd, so
 * that a sleeping poll() returns. The watch and timer maps and the quit flag have no lock and
 * belong to the loop's thread alone. Callbacks may change the maps while they run, so the code
 * collects ids first and looks each one up again before use.
 */
#include "components/core/event_loop_linux.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "components/core/sysutils.h"

namespace {

thread_local TEventLoop* CurrentLoop = nullptr;

} // namespace

TEventLoop::TEventLoop()
{
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Throwing before CurrentLoop changes leaves the thread's earlier loop current.
    if (wakeFd_ < 0) throw Exception("Cannot make the event loop's wake-up descriptor");
    previous_ = CurrentLoop;
    CurrentLoop = this;
}

TEventLoop::~TEventLoop()
{
    // A loop made later on this thread stays current.
    if (CurrentLoop == this) CurrentLoop = previous_;
    close(wakeFd_);
}

TEventLoop* TEventLoop::Current()
{
    return CurrentLoop;
}

uint64_t TEventLoop::NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int TEventLoop::Watch(int fd, short events, TFdCallback callback, bool background)
{
    // Watches and timers share this counter. It starts at 1, which leaves 0 free to mark the
    // wake-up descriptor in PollWatches.
    const int id = nextId_++;
    watches_[id] = TWatch{fd, events, std::move(callback), background};
    return id;
}

void TEventLoop::Unwatch(int id)
{
    watches_.erase(id);
}

void TEventLoop::SetWatchEvents(int id, short events)
{
    const auto it = watches_.find(id);
    if (it != watches_.end()) it->second.Events = events;
}

int TEventLoop::AddTimer(uint32_t milliseconds, bool repeating, TCallback callback)
{
    const int id = nextId_++;
    timers_[id] = TTimer{NowMs() + milliseconds, milliseconds, repeating, std::move(callback)};
    return id;
}

void TEventLoop::KillTimer(int id)
{
    timers_.erase(id);
}

void TEventLoop::Post(TCallback callback)
{
    {
        const std::lock_guard<std::mutex> lock(postedLock_);
        // The task must be in the list before the write below, or the woken loop could find
        // nothing and sleep again.
        posted_.push_back(std::move(callback));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
}

void TEventLoop::Quit(int exitCode)
{
    // Going through Post wakes a sleeping loop and keeps both writes on the loop's thread, so the
    // two fields need no lock.
    Post([this, exitCode] {
        quit_ = true;
        exitCode_ = exitCode;
    });
}

bool TEventLoop::QuitRequested() const
{
    return quit_;
}

int TEventLoop::Run()
{
    while (RunOnce(-1)) {
    }
    return exitCode_;
}

// With a timer due in 300 ms, a limit of 100 gives 100 and a limit of -1 gives 300. An overdue
// timer gives 0, so poll() only looks and does not sleep.
int TEventLoop::NextTimeoutMs(int limit) const
{
    if (timers_.empty()) return limit;
    const uint64_t now = NowMs();
    uint64_t next = std::numeric_limits<uint64_t>::max();
    for (const auto& [id, timer] : timers_) next = std::min(next, timer.Due);
    const uint64_t wait = next > now ? next - now : 0;
    if (limit >= 0 && wait > static_cast<uint64_t>(limit)) return limit;
    return static_cast<int>(std::min<uint64_t>(wait, std::numeric_limits<int>::max()));
}

void TEventLoop::RunBackground(int timeoutMs)
{
    const uint64_t until = NowMs() + static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // A ready watch ends poll() early, so the time left is worked out anew each round. A
        // timeout of 0 or less still polls once.
        const uint64_t now = NowMs();
        PollWatches(static_cast<int>(until > now ? until - now : 0), true);
        if (NowMs() >= until) return;
    }
}

void TEventLoop::PollWatches(int timeoutMs, bool backgroundOnly)
{
    std::vector<pollfd> fds;
    std::vector<int> ids;
    // The wake-up descriptor only in a full run: posted tasks wait for it.
    if (!backgroundOnly) {
        fds.push_back({wakeFd_, POLLIN, 0});
        ids.push_back(0);
    }
    for (const auto& [id, watch] : watches_) {
        if (backgroundOnly && !watch.Background) continue;
        fds.push_back({watch.Fd, watch.Events, 0});
        ids.push_back(id);
    }
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) throw Exception("The event loop's poll failed");
    if (ready > 0) {
        for (size_t i = 0; i < fds.size() && !quit_; ++i) {
            if (ids[i] == 0) {
                if (fds[i].revents & POLLIN) {
                    // Reading sets the eventfd's counter back to 0, so many posts cost one
                    // wake-up. It happens before RunPosted takes the list: a task posted in
                    // between is either taken now or wakes the next poll().
                    uint64_t count = 0;
                    [[maybe_unused]] const ssize_t n = read(wakeFd_, &count, sizeof count);
                }
                continue;
            }
            if (!fds[i].revents) continue;
            // The watch may have gone in a callback before this one.
            const auto it = watches_.find(ids[i]);
            if (it == watches_.end()) continue;
            // A copy, because a callback that unwatches itself destroys the stored function while
            // it is still running.
            const TFdCallback callback = it->second.Callback;
            callback(fds[i].revents);
        }
    }
}

bool TEventLoop::RunOnce(int timeoutMs)
{
    if (quit_) return false;
    PollWatches(NextTimeoutMs(timeoutMs), false);
    RunPosted();
    if (!quit_) RunDueTimers();
    return !quit_;
}

void TEventLoop::RunPosted()
{
    std::vector<TCallback> posted;
    {
        const std::lock_guard<std::mutex> lock(postedLock_);
        // Taking the whole list lets the callbacks run without the lock, so they may call Post
        // themselves. What they post waits for the next turn.
        posted.swap(posted_);
    }
    for (TCallback& callback : posted) callback();
}

void TEventLoop::RunDueTimers()
{
    const uint64_t now = NowMs();
    std::vector<int> due;
    for (const auto& [id, timer] : timers_)
        if (timer.Due <= now) due.push_back(id);
    for (const int id : due) {
        if (quit_) return;
        const auto it = timers_.find(id);
        if (it == timers_.end()) continue; // killed by a timer before it
        const TCallback callback = it->second.Callback;
        // The next time counts from now, so missed periods are not made up: a 100 ms timer due at
        // 1000 but served at 1250 runs once and is next due at 1350. A single-shot timer is gone
        // before its callback runs.
        if (it->second.Repeating)
            it->second.Due = now + it->second.Period;
        else
            timers_.erase(it);
        callback();
    }
}
