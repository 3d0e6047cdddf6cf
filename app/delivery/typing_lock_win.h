#pragma once
// TTypingLock: one keyboard, several instances. While one instance of the
// user's logon types a packet (its data, its end key and every pause
// between them) no other instance types, so two devices that send at the
// same moment never mix their packets in the focused window. The lock is
// the named mutex "TevrinSerWedge.Typing" of the logon, held for exactly
// one packet; elevated and normal instances of the user share it
// (instance_guard.h).
//
// The lock is only ever tried, never waited for: an instance that finds it
// held lets its packet wait (packet_delivery.h) and goes on with its
// messages, so its tray and its Close work meanwhile, and tries again
// soon. Turns go round: an instance that finds the lock held says so (the
// manual-reset event "TevrinSerWedge.TypingWanted", reset by the instance
// that gets the lock next), and one that has just let the lock go lets the
// next try pass while it is said, so that a long burst of one device does
// not keep another's packets waiting to its end. A mutex left by an
// instance that died while typing is taken over at once.
//
// Windows only; used on the main thread.

#include <windows.h>

#include <functional>
#include <optional>
#include <utility>

// Mutex names are case-sensitive; a profile's guard is "TevrinSerWedge."
// with its name in lower case, so "Typing" never meets one of them.
inline constexpr char kTypingMutexName[] = "TevrinSerWedge.Typing";
inline constexpr char kTypingWantedName[] = "TevrinSerWedge.TypingWanted";

class TTypingLock {
public:
    // Opens (or creates) the named mutex; without it (the system refused)
    // every Hold is granted at once.
    explicit TTypingLock(const char* name = kTypingMutexName, const char* wantedName = kTypingWantedName);
    ~TTypingLock();
    TTypingLock(const TTypingLock&) = delete;
    TTypingLock& operator=(const TTypingLock&) = delete;

    // Owns the lock from its construction to its destruction.
    class Held {
    public:
        ~Held();
        Held(Held&& other) noexcept
            : owned_(std::exchange(other.owned_, nullptr)), lock_(std::exchange(other.lock_, nullptr))
        {
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        friend class TTypingLock;
        Held(HANDLE owned, TTypingLock* lock) : owned_(owned), lock_(lock) {}
        HANDLE owned_;
        TTypingLock* lock_;
    };

    // The lock, when it is free (or without the mutex: granted); nothing
    // while another instance holds it.
    [[nodiscard]] std::optional<Held> TryHold();

    // Called when a Hold has taken over a lock that its owner left by dying,
    // with the lock already held (and released should it raise): whatever
    // the dead owner had pressed may still be down.
    std::function<void()> OnAbandoned;

private:
    HANDLE mutex_ = nullptr;
    HANDLE wanted_ = nullptr;
    // The lock was let go since the last try.
    bool justReleased_ = false;
};
