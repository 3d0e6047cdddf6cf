#pragma once
// TTypingLock: one keyboard, several instances. While one instance of the
// user's logon types a packet (its data, its end key and every pause
// between them) no other instance types, so two devices that send at the
// same moment never mix their packets in the focused window. The lock is
// the named mutex "TevrinSerWedge.Typing" of the logon, held for exactly
// one packet; elevated and normal instances of the user share it
// (instance_guard.h).
//
// An instance that waits for the lock goes on answering the messages other
// threads and programs send to it (SendMessage: the shell, a program that
// asks whether we are alive); posted messages, received data among them,
// stay queued until the packet has been typed, so nothing is lost and no
// other packet of this instance starts. A mutex left by an instance that
// died while typing is taken over at once.
//
// Windows only; used on the main thread.

#include <windows.h>

#include <functional>
#include <utility>

// Mutex names are case-sensitive; a profile's guard is "TevrinSerWedge."
// with its name in lower case, so "Typing" never meets one of them.
inline constexpr char kTypingMutexName[] = "TevrinSerWedge.Typing";

class TTypingLock {
public:
    // Opens (or creates) the named mutex; without it (the system refused)
    // every Hold is granted at once.
    explicit TTypingLock(const char* name = kTypingMutexName);
    ~TTypingLock();
    TTypingLock(const TTypingLock&) = delete;
    TTypingLock& operator=(const TTypingLock&) = delete;

    // Owns the lock from its construction to its destruction.
    class Held {
    public:
        ~Held();
        Held(Held&& other) noexcept : owned_(std::exchange(other.owned_, nullptr)) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        friend class TTypingLock;
        explicit Held(HANDLE owned) : owned_(owned) {}
        HANDLE owned_;
    };

    // Waits until the lock is ours, answering sent messages meanwhile.
    [[nodiscard]] Held Hold();

    // Called when a Hold has taken over a lock that its owner left by dying,
    // with the lock already held (and released should it raise): whatever
    // the dead owner had pressed may still be down.
    std::function<void()> OnAbandoned;

private:
    HANDLE mutex_ = nullptr;
};
