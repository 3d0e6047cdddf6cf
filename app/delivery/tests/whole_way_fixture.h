#pragma once
// A packet's whole way without Windows: bytes handed over at a medium, the
// detector set up as the main window sets up dpPacket (end marker and
// silence), the delivery, and key events at a recording keyboard, with the
// log lines. Time is the manual clock's: Wait moves it.
//
// The seat records the holds asked of it, tells a close request when the
// test asks for one, and takes the typing turn at once (or as taken over
// from an instance that died, when the test says so), unless the test lets
// another instance hold it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/delivery/packet_delivery.h"
#include "app/settings/settings.h"
#include "tools/testsupport/app/fake_clipboard.h"
#include "tools/testsupport/app/fake_integrity.h"
#include "tools/testsupport/app/fake_rule_facts.h"
#include "tools/testsupport/keys/fake_code_pages.h"
#include "tools/testsupport/keys/fake_keyboard.h"
#include "packets/data_processor.h"
#include "tools/testsupport/fake_medium.h"
#include "tools/testsupport/recording_log.h"

class RecordingSeat final : public TDeliverySeat {
public:
    TDeliveryHoldPtr HoldReceivedData() override { return Count(receivedHolds); }
    TDeliveryHoldPtr HoldCommands() override { return Count(commandHolds); }
    TDeliveryHoldPtr TakeTypingTurn(const std::function<void()>& abandoned) override;
    TDeliveryHoldPtr KeepWindow(const void* window) override;
    bool CloseRequested() override { return closeAfterTurns && turns >= *closeAfterTurns; }
    bool Ending() override { return ending; }
    void Announce(const std::string& text, TDetailLevel) override { announced.push_back(text); }
    // Without facts, as the system's: a rule asked then sees none.
    TTypingPlace PlaceNow(bool withFacts) override
    {
        TTypingPlace now = place;
        if (!withFacts) now.Facts = {};
        factsAsked += withFacts ? 1 : 0;
        return now;
    }
    void* WindowInFront() override { return place.Window; }
    bool WindowOpen(const void* window) override { return !closed.count(window); }
    void ShowWaiting(const std::string& why) override { tooltips.push_back(why); }

    // Holds standing now.
    int receivedHolds = 0;
    int commandHolds = 0;
    bool turnHeld = false;
    // Typing turns ended so far; a close request waits once this many
    // have ended (the close came while the last of them was held).
    int turns = 0;
    std::optional<int> closeAfterTurns;
    // The next turn is taken over from an instance that died while typing.
    bool nextTurnAbandoned = false;
    // Another instance holds the typing lock: no turn is given.
    bool otherHoldsTheTurn = false;
    // Runs as each turn is given, before the delivery looks at the place.
    std::function<void()> onTurn;
    // The windows kept from other instances now.
    std::multiset<const void*> kept;
    bool ending = false;
    std::vector<std::string> announced;
    // The desktop as the delivery sees it: the window in front (window 1,
    // "Receiver", of receiver.exe, unless a test says else), the windows
    // closed, and the tooltip's lines in order.
    TTypingPlace place = ReceiverInFront();
    std::set<const void*> closed;
    std::vector<std::string> tooltips;
    // How often the window's facts were asked for.
    int factsAsked = 0;

    static void* WindowNo(uintptr_t n) { return reinterpret_cast<void*>(n); }
    static TTypingPlace ReceiverInFront() { return {true, WindowNo(1), false, {"Receiver", "receiver.exe"}}; }

private:
    class Counted;
    TDeliveryHoldPtr Count(int& holds);
};

// A step of a case: bytes arrive, or time passes.
struct WayStep {
    std::string Bytes;
    uint32_t WaitMs = 0;
};
inline WayStep Arrive(std::string bytes)
{
    return {std::move(bytes), 0};
}
inline WayStep Wait(uint32_t ms)
{
    return {"", ms};
}

class WholeWay {
public:
    // The main window's packet timeout unless given.
    explicit WholeWay(const TSettings& settings, int32_t packetTimeoutMs = 5000);
    ~WholeWay();

    void Feed(const std::string& bytes);
    void Wait(uint32_t ms);
    void Run(const std::vector<WayStep>& steps);

    // What the focused window received as characters.
    std::u16string Typed() const { return keyboard.TypedText(); }
    // The key delay's pauses, in order.
    std::vector<uint32_t> Pauses() const;

    TFakeKeyboard keyboard;
    TFakeCodePages pages;
    FakeIntegrity integrity;
    TFakeClipboard clipboard;
    // On the manual clock; the source is profile "Scale" on COM3.
    FakeRuleFacts facts;
    TRecordingLog log;
    RecordingSeat seat;
    FakeMedium medium;
    TDataProcessor detector;
    std::unique_ptr<TPacketDelivery> delivery;

private:
    std::optional<TTypingPlatform> before_;
};
