#include "app/delivery/delivery_seat_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/delivery/typing_place_x11_linux.h"
#include "components/core/device_link.h"

namespace {

class TLinkHold final : public TDeliveryHold {
public:
    explicit TLinkHold(TDeviceLink& link) : hold_(link) {}

private:
    TDeviceLink::ReceiveHold hold_;
};

class TNoHold final : public TDeliveryHold {};

// The typing lock while it lasts; the kernel lets it go with the process.
class TFileLock final : public TDeliveryHold {
public:
    // Tried, never waited for (packet_delivery.h): Held() is false while
    // another instance holds the lock.
    explicit TFileLock(const std::string& path)
    {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(fd_);
            fd_ = -1;
            busy_ = true;
        }
    }
    ~TFileLock() override
    {
        if (fd_ >= 0) close(fd_);
    }
    // A lock file that cannot be opened guards nothing: better typed
    // unguarded than never.
    bool Held() const { return !busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

} // namespace

TLinuxDeliverySeat::TLinuxDeliverySeat(TDeviceLink& link, TX11PlaceWatch& place, std::string lockPath,
                                       TAnnounce announce)
    : link_(&link), place_(place), lockPath_(std::move(lockPath)), announce_(std::move(announce))
{
}

TDeliveryHoldPtr TLinuxDeliverySeat::HoldReceivedData()
{
    return std::make_unique<TLinkHold>(*link_);
}

TTypingPlace TLinuxDeliverySeat::PlaceNow(bool withFacts)
{
    return place_.PlaceNow(withFacts);
}

void* TLinuxDeliverySeat::WindowInFront()
{
    return place_.WindowInFront();
}

bool TLinuxDeliverySeat::WindowOpen(const void* window)
{
    return place_.WindowOpen(window);
}

void TLinuxDeliverySeat::ShowWaiting(const std::string& why)
{
    // The wait itself is told in the log by the delivery; while it lasts
    // the window in front is looked at again now and then.
    place_.SetWatching(!why.empty());
}

TDeliveryHoldPtr TLinuxDeliverySeat::HoldCommands()
{
    // Signals wait in their descriptor until the loop reads them.
    return std::make_unique<TNoHold>();
}

TDeliveryHoldPtr TLinuxDeliverySeat::TakeTypingTurn(const std::function<void()>&)
{
    // An instance that dies while typing lets go of the lock with its
    // process.
    auto lock = std::make_unique<TFileLock>(lockPath_);
    if (!lock->Held()) return nullptr;
    return lock;
}

TDeliveryHoldPtr TLinuxDeliverySeat::KeepWindow(const void*)
{
    // Other instances are not told of a window kept here yet: a packet
    // that stands still keeps its window from this instance only.
    return std::make_unique<TNoHold>();
}

void TLinuxDeliverySeat::Announce(const std::string& text, TDetailLevel level)
{
    if (announce_ && !text.empty()) announce_(text, level);
}
