/*
 * Wires a real detector and delivery to fakes, so that bytes fed in come out as recorded key
 * events and log lines. Feed passes bytes to the detector, whose callbacks run the delivery within
 * the same call; the delivery asks the seat for holds and types through the installed fake
 * keyboard. Holds are objects whose destructors undo what they recorded, so the seat's counters
 * show what stands at that moment.
 */
#include "app/delivery/tests/whole_way_fixture.h"

#include "app/settings/end_marker.h"
#include "keys/sendkeys.h"
#include "tools/testsupport/packets/manual_clock.h"
#include "packets/marker_and_timeout.h"

// Keeps a reference to the seat's counter, so the seat must outlive each hold it gives out.
class RecordingSeat::Counted final : public TDeliveryHold {
public:
    explicit Counted(int& holds) : holds_(holds) { ++holds_; }
    ~Counted() override { --holds_; }

private:
    int& holds_;
};

TDeliveryHoldPtr RecordingSeat::Count(int& holds)
{
    return std::make_unique<Counted>(holds);
}

TDeliveryHoldPtr RecordingSeat::TakeTypingTurn(const std::function<void()>& abandoned)
{
    class Turn final : public TDeliveryHold {
    public:
        Turn(bool& held, int& ended) : held_(held), ended_(ended) { held_ = true; }
        ~Turn() override
        {
            held_ = false;
            ++ended_;
        }

    private:
        bool& held_;
        int& ended_;
    };
    if (otherHoldsTheTurn) return nullptr;
    // The turn is made before the callbacks run, so abandoned and onTurn both see turnHeld as
    // true. The exchange clears the flag, so one takeover is told once.
    auto turn = std::make_unique<Turn>(turnHeld, turns);
    if (std::exchange(nextTurnAbandoned, false)) abandoned();
    if (onTurn) onTurn();
    return turn;
}

TDeliveryHoldPtr RecordingSeat::KeepWindow(const void* window)
{
    class Kept final : public TDeliveryHold {
    public:
        // Erasing by iterator removes just this hold's entry; erasing by value would also drop
        // other holds on the same window.
        Kept(std::multiset<const void*>& kept, const void* window) : kept_(kept), at_(kept.insert(window)) {}
        ~Kept() override { kept_.erase(at_); }

    private:
        std::multiset<const void*>& kept_;
        std::multiset<const void*>::iterator at_;
    };
    return std::make_unique<Kept>(kept, window);
}

WholeWay::WholeWay(const TSettings& settings, int32_t packetTimeoutMs)
    : before_(InstallTypingPlatform(TTypingPlatform(keyboard)))
{
    // Reset comes before anything reads the clock, so a test does not inherit time that an earlier
    // one advanced.
    manual_clock::Reset();
    ConfigureMarkerAndTimeout(detector, EndMarkerFromHex(settings.EndMarker), packetTimeoutMs);
    medium.Now = [] { return static_cast<uint32_t>(manual_clock::Now()); };
    detector.AttachMedium(&medium);
    medium.Open();
    delivery = std::make_unique<TPacketDelivery>(seat, log, pages, integrity, detector);
    delivery->UseClipboard(&clipboard);
    facts.Tick = [] { return static_cast<uint32_t>(manual_clock::Now()); };
    delivery->UseRuleFacts(facts);
    delivery->SetSource("Scale", "COM3");
    delivery->Configure(settings);
    // As the main window wires dpPacket.
    detector.OnDataPacket = [this](TObject*, TDataPacket* packet) {
        delivery->Deliver(packet->PacketData(), static_cast<uint32_t>(manual_clock::Now()));
    };
    detector.OnBufferFull = [this](TObject*, TDataPacket*, int32_t count) { delivery->Dropped(count); };
    detector.OnTimeout = [this](TObject*) { log.LogMessage(dlDebug, "Timeout"); };
}

WholeWay::~WholeWay()
{
    // The delivery goes while the fake keyboard is still installed; only then is the earlier
    // platform put back.
    delivery.reset();
    InstallTypingPlatform(before_);
}

void WholeWay::Feed(const std::string& bytes)
{
    bool handled = false;
    detector.ProcessData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                         handled);
}

void WholeWay::Wait(uint32_t ms)
{
    manual_clock::Advance(ms);
}

void WholeWay::Run(const std::vector<WayStep>& steps)
{
    for (const WayStep& step : steps) {
        // Within one step the bytes arrive first and the time passes after them.
        if (!step.Bytes.empty()) Feed(step.Bytes);
        if (step.WaitMs > 0) Wait(step.WaitMs);
    }
}

std::vector<uint32_t> WholeWay::Pauses() const
{
    std::vector<uint32_t> pauses;
    for (const TKeyRecord& e : keyboard.Events())
        if (e.Kind == TKeyRecord::Pause) pauses.push_back(e.Milliseconds);
    return pauses;
}
