#pragma once
// The event loop of a Linux thread: file descriptors watched by poll(),
// timers on the monotonic clock, and tasks that other threads post.
//
// Threading: a loop belongs to the thread that made it; it runs its
// callbacks there, one at a time, and only Post and Quit may be called
// from other threads (they wake the loop through an eventfd). Current()
// is the calling thread's loop (nullptr when it made none), so that
// components that need a timer or a watched descriptor find the loop of
// the thread that made them, as Windows components find their thread's
// message loop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class TEventLoop {
public:
    using TCallback = std::function<void()>;
    using TFdCallback = std::function<void(short revents)>;

    TEventLoop();
    ~TEventLoop();
    TEventLoop(const TEventLoop&) = delete;
    TEventLoop& operator=(const TEventLoop&) = delete;

    static TEventLoop* Current();

    // Calls back with poll()'s revents while fd is ready for events
    // (POLLIN, POLLOUT; POLLHUP and POLLERR always). Returns an id for
    // Unwatch. A callback may unwatch itself or others. A background watch
    // also runs in RunBackground: it must only take data in (a device's
    // bytes into its queue), never start the program's own work.
    int Watch(int fd, short events, TFdCallback callback, bool background = false);
    void Unwatch(int id);
    // The events a watch waits for from now on (0: only POLLHUP and
    // POLLERR, as poll() always reports them).
    void SetWatchEvents(int id, short events);

    // A timer of the given period, once or repeating. Returns an id for
    // KillTimer; killing one that has ended does nothing.
    int AddTimer(uint32_t milliseconds, bool repeating, TCallback callback);
    void KillTimer(int id);

    // Runs callback on the loop's thread, after what is due now. Any thread.
    void Post(TCallback callback);
    // Run returns exitCode once the callback running now has returned. Any
    // thread.
    void Quit(int exitCode = 0);
    bool QuitRequested() const;

    // Runs until Quit; returns its exit code.
    int Run();
    // Waits at most timeoutMs (-1: no limit) for something to do, does what
    // is due, and returns; false once Quit was asked.
    bool RunOnce(int timeoutMs);

    // While a packet is typed: waits up to timeoutMs, running only the
    // background watches (received data goes on into the links' queues, so
    // that a device is not held up); timers, posted tasks and the other
    // watches wait until the loop runs again.
    void RunBackground(int timeoutMs);

    // Milliseconds of the monotonic clock.
    static uint64_t NowMs();

private:
    struct TWatch {
        int Fd;
        short Events;
        TFdCallback Callback;
        bool Background;
    };
    struct TTimer {
        uint64_t Due;
        uint32_t Period;
        bool Repeating;
        TCallback Callback;
    };
    void RunDueTimers();
    void RunPosted();
    int NextTimeoutMs(int limit) const;
    // Polls the watches (only the background ones when backgroundOnly) for
    // at most timeoutMs and runs the callbacks of those ready.
    void PollWatches(int timeoutMs, bool backgroundOnly);

    int wakeFd_ = -1;
    int nextId_ = 1;
    std::map<int, TWatch> watches_;
    std::map<int, TTimer> timers_;
    mutable std::mutex postedLock_;
    std::vector<TCallback> posted_;
    bool quit_ = false;
    int exitCode_ = 0;
    TEventLoop* previous_ = nullptr;
};
