#pragma once
// Windows discards, without a word, injected keys aimed at a window whose
// process runs at a higher integrity level than ours (a program started
// "as administrator"). Before a packet is typed the program asks whether
// the foreground window is such a window; it types the packet all the same
// (if the answer is wrong nothing is lost) and tells the user once per
// window, once the notice has been shown.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

// What the check needs to know of the system (window_integrity_win.cpp;
// tests use a fake).
class TWindowIntegrity {
public:
    virtual ~TWindowIntegrity() = default;
    // The foreground window (GetForegroundWindow), or nullptr.
    virtual void* ForegroundWindow() = 0;
    // The mandatory integrity level (the RID of the token's label: 0x2000
    // medium, 0x3000 high, ...) of this program's process and of the process
    // that owns the window; nothing when it cannot be read.
    virtual std::optional<uint32_t> OwnIntegrityLevel() = 0;
    virtual std::optional<uint32_t> WindowIntegrityLevel(void* window) = 0;
};

inline constexpr char kElevatedTargetMessage[] =
    "The focused window runs as administrator; its program may refuse the keys";

class TElevatedTargetCheck {
public:
    explicit TElevatedTargetCheck(TWindowIntegrity& system) : system_(system) {}

    // The window in front now.
    void* WindowInFront() { return system_.ForegroundWindow(); }
    // The window when its process runs above this program and that window
    // has not been reported yet; nullptr otherwise (also for none, or a
    // window that is gone). A level that cannot be read is taken as no
    // difference: the user is only told what is known.
    void* WindowToReport(void* window);
    // The notice about the window has been shown: it is not due again.
    void Reported(void* window);

    // How many reported windows are remembered (the oldest is forgotten).
    static constexpr size_t kRememberedWindows = 16;

private:
    TWindowIntegrity& system_;
    std::optional<uint32_t> ownLevel_;
    std::deque<void*> reported_;
};
