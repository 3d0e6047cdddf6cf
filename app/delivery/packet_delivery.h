#pragma once
// TPacketDelivery: takes each packet that the detector cuts to the window
// that has the keyboard focus, and tells in the log what became of it. One
// per running instance, and the only part of the program that types; the
// main window hands it the detector's packets and shows what it reports.
//
// A packet's way:
//   shaping (packet_shaping.h: Filter, Extract, Rules, Translate, Prefix,
//   the end key) -> reading in the device's encoding (packet_reading.h) -> the
//   typing lock -> typing, with the key delay (keys/packet_typing.h) ->
//   one log line:
//     "Sent: " the packet's bytes as they came and the end key, with what
//              was left out (sent_log_line.h)
//     "Sent (rule 2): " the packet as it came and the end key, when a rule
//              gave what was typed
//     "Ignored: " the packet, when the shaping ignores it (also while a
//              shaping setting cannot be used); "Ignored: no rule matches: "
//              the packet, "Ignored: rule 2: \"12a\" is not a number"
//     "Ignored: repeat of " the packet, when it would type the same as the
//              packet before it within "SkipRepeats" milliseconds of it
//              (repeat_filter.h)
//     "(empty string not sent)" when nothing is left to type
//     "Dropped: N bytes without an end of packet" when the detector's
//              buffer filled up without the end marker
// A shaping setting that cannot be used and an end key that cannot be typed
// are told once (TellProblems); a packet then goes without the end key,
// whose box or error follows the packet.
//
// One packet at a time:
// - A packet is typed as one unit, from its first key to the last key of
//   its end key string with every pause of the key delay. Meanwhile the
//   main thread handles only messages that other threads and processes
//   send to its windows, and painting (keys/message_pump.h). Received data
//   waits in the link (whose reader keeps filling its queue, so a device
//   that ignores flow control loses nothing, and the silence rule counts
//   from the bytes' arrival), and the user's commands wait (the tray icon's
//   mouse messages). Handlers reached by a sent message that would run a
//   command put it back into the queue while Typing() holds: the close
//   request, device notices.
// - No other instance types while a packet of ours goes (the typing lock
//   of the logon). The lock is never waited for: while another instance
//   holds it the packet waits as for any other reason, with the packets
//   after it, and the window goes on with its messages (the tray, Close);
//   the seat asks again soon. Once the lock is ours the place is looked at
//   again, and when the packet may not go there it stays at the head of
//   the queue and the lock is let go. A packet that stands still in the
//   middle lets the lock go while it waits, keeping its window from other
//   instances' packets (KeepWindow), and takes it again before its next
//   key. A lock left by an instance that died while typing is taken over,
//   and the modifiers it may have left down are let go before our keys.
// - A close request waiting after a packet ends the typing: nothing more
//   of the received data is typed, then the link closes.
// - Boxes of the typing path (the key string interpreter's, the error box
//   of a packet whose handling failed) are posted, and shown once the keys
//   before them have reached the focused window (pending_boxes.h). From the
//   first post until the last box has closed, received data waits; while a
//   box is open the detector's timer stands still too, so that nothing is
//   typed into it. The owner's own modal windows and menus take the same
//   hold (Hold()) for the same reason.
//
// Only where keys belong (typing_place.h): a packet starts only while the
// user's desktop is in front, no SerWedge window is, and the window in
// front is one that TargetWindow matches and in which no other instance's
// packet stands still. Otherwise it waits, with the
// packets after it, in order, and received data waits in the link, until
// Resume finds the way free (the owner calls it when the window in front
// changes or the session is unlocked). With a key delay, each key after a
// pause goes only to the window that got the packet's first key, on the
// user's desktop: else the typing stands still until it does; when that
// window is closed meanwhile, the rest of the packet is not typed anywhere
// ("Not typed: the window closed after ..."). Each wait is told once, in
// the log and on the tray icon (ShowWaiting).
//
// Portable: what it needs of the system comes through TDeliverySeat, the
// keyboard through the installed typing platform (keys/sendkeys.h), the
// elevated-target check through TWindowIntegrity. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/delivery/elevated_target.h"
#include "app/delivery/packet_reading.h"
#include "app/delivery/repeat_filter.h"
#include "app/delivery/rule_facts.h"
#include "app/delivery/packet_shaping.h"
#include "app/delivery/pending_boxes.h"
#include "app/delivery/typing_place.h"
#include "app/settings/settings.h"
#include "app/settings/typing_method.h"
#include "components/log/log_intf.h"
#include "keys/code_pages.h"
#include "keys/packet_typing.h"
#include "keys/text_encoding.h"
#include "packets/byte_set.h"

class TDataProcessor;
class TClipboard;
class TPasteTyping;
class TMessagePump;

// Lasts as long as the object: what it holds is released by its end.
class TDeliveryHold {
public:
    virtual ~TDeliveryHold() = default;
};
using TDeliveryHoldPtr = std::unique_ptr<TDeliveryHold>;

// What the delivery needs of the program around it (the main window gives
// the link's and the tray's, tests their own).
class TDeliverySeat {
public:
    virtual ~TDeliverySeat() = default;
    // Received data waits in the link until the hold ends.
    virtual TDeliveryHoldPtr HoldReceivedData() = 0;
    // Where keys would go now (typing_place.h); what a target rule sees of
    // the window (its Facts) only withFacts: finding out its program opens
    // another process.
    virtual TTypingPlace PlaceNow(bool withFacts) = 0;
    // The window in front (the place's Window), nothing else asked.
    virtual void* WindowInFront() = 0;
    // Whether the window is still there.
    virtual bool WindowOpen(const void* window) = 0;
    // Received data waits for this (the tray icon's tooltip says it);
    // empty: nothing waits any more.
    virtual void ShowWaiting(const std::string& why) = 0;
    // The user's commands (the tray icon's mouse messages) wait until the
    // hold ends.
    virtual TDeliveryHoldPtr HoldCommands() = 0;
    // The typing lock of the logon, held until the hold ends; null, at
    // once, while another instance holds it (the seat then asks again
    // soon through its place notice, while ShowWaiting says so).
    // abandoned runs, with the lock held, when it was taken over from an
    // instance that died while typing.
    virtual TDeliveryHoldPtr TakeTypingTurn(const std::function<void()>& abandoned) = 0;
    // Other instances see the window as kept (TTypingPlace::KeptByOther)
    // until the hold ends: a packet of ours stands still in it.
    virtual TDeliveryHoldPtr KeepWindow(const void* window) = 0;
    // A close request (of the hidden window, or of the program) waits.
    virtual bool CloseRequested() = 0;
    // The program is ending: a box shown now would only flash.
    virtual bool Ending() = 0;
    // Tells the user in a tray balloon and in the log.
    virtual void Announce(const std::string& text, TDetailLevel level) = 0;
};

inline constexpr char kClipboardBusyLine[] =
    "The clipboard is held open by another program: packets are typed by keys";
inline constexpr char kTypingLockTakenOverLine[] =
    "Typing lock taken over from an instance that ended while typing";

class TPacketDelivery {
public:
    // detector: its lead bytes follow the device's encoding, and its timer
    // stands still while a box is open. The encoding is ANSI until
    // Configure.
    TPacketDelivery(TDeliverySeat& seat, TCustomLogFile& log, TCodePages& pages, TWindowIntegrity& integrity,
                    TDataProcessor& detector, uint32_t boxSettleMs = kBoxSettleMs);
    ~TPacketDelivery();
    TPacketDelivery(const TPacketDelivery&) = delete;
    TPacketDelivery& operator=(const TPacketDelivery&) = delete;

    // The settings in force for the next packet: its shaping, the device's
    // encoding (one that cannot be used is told, and ANSI is used), the end
    // key and the key delay. unreadable: shaping values that could not be
    // read (TLoadedSettings::ShapingProblems); each is a problem of the
    // shaping.
    void Configure(const TSettings& settings, const std::vector<std::string>& unreadable = {});
    // The end key as the user edits it, for the next packet.
    void SetEndKeys(const std::string& endKeys);
    // Tells each problem of the shaping, and an end key that cannot be typed.
    void TellProblems();

    const TSettings& Settings() const { return settings_; }
    const TPacketShaping& Shaping() const { return shaping_; }
    const TCodePageEncoding& DeviceEncoding() const { return encoding_; }

    // A packet as the detector cut it, its last bytes received at
    // arrivalTick (milliseconds, wrapping, of the rule facts' TickNow):
    // shaped, typed and logged. Raises what typing raised, after its log
    // line. A rule's ${date} and ${time} give the time of arrivalTick, also
    // when the packet waits for its window.
    void Deliver(const std::string& packetData, uint32_t arrivalTick);
    // What a rule's ${profile} and ${port} insert for the packets from now
    // on (the profile's name, "COM3" or "scale-1:4001").
    void SetSource(const std::string& profile, const std::string& port);
    // The clock and the computer's name that rules ask (the system's
    // unless set); it must outlive the delivery.
    void UseRuleFacts(TRuleFacts& facts);
    // The rule that shaped the last packet typed and its groups; nothing
    // when no rule did.
    const std::optional<TRuleFields>& LastRule() const { return lastRule_; }
    // The detector dropped a full buffer without an end marker.
    void Dropped(int32_t count);
    // The window in front or the desktop changed: packets that wait are
    // typed now if they may. Raises what typing raised.
    void Resume();
    // Packets received and waiting for their turn to be typed.
    size_t Waiting() const { return waiting_.size(); }
    // A packet is being typed.
    bool Typing() const { return typing_; }

    // Received data waits and the detector's timer stands still while the
    // hold lasts (the tray menu, the Options window).
    [[nodiscard]] TDeliveryHoldPtr Hold();
    // Shows a box once the keys already typed have arrived, one box after
    // another (pending_boxes.h); not at all once the program is ending.
    void PostBox(std::function<void()> show);
    const TPendingBoxes& Boxes() const { return *boxes_; }
    // The clipboard that "TypingMethod" Paste uses (the system's unless
    // set); none: packets go by keys.
    void UseClipboard(TClipboard* clipboard);

private:
    class TTimerHold;
    struct TTyped {
        size_t ControlsNotTyped = 0;
        size_t WithoutKey = 0;
        bool Pasted = false;
    };
    struct TWaitingPacket {
        std::string Data;
        uint32_t ArrivalTick;
        int64_t ScanMs; // the clock's time of ArrivalTick
    };
    void DeliverNow(const std::string& packetData, uint32_t arrivalTick, int64_t scanMs);
    TRuleContext RuleContext(int64_t scanMs);
    // nullopt when the packet's window closed before its end (told).
    std::optional<TTyped> TypePacket(const TShapedPacket& shaped, const TReadPacket& read);
    TTyped TypeParts(const TTypingPlatform& platform, const std::vector<TPacketPart>& parts,
                     const std::function<bool()>& goOn);
    // The typing lock taken and the place looked at with it held; false
    // (the lock let go, the wait told) when the packet must wait.
    bool TakeTurn();
    // Why a packet standing still was given up.
    enum class TGivenUp { No, WindowClosed, Closing };
    bool RestMayGo(TMessagePump& pump, const void* window, TGivenUp& givenUp);
    // Tells a new wait once; true when nothing waits.
    bool NoteWait(const std::optional<std::string>& why);
    void UseDeviceEncoding(const TCodePageEncoding& encoding);
    void HoldDetectorTimer(bool hold);
    void ReleaseAbandonedKeys();

    TDeliverySeat& seat_;
    TCustomLogFile& log_;
    TCodePages& pages_;
    TDataProcessor& detector_;
    TElevatedTargetCheck elevated_;
    TSettings settings_;
    // "TypingMethod", read from its text once per Configure.
    TTypingMethod method_ = TTypingMethod::Keys;
    TPacketShaping shaping_;
    // "SkipRepeats": a packet equal to the one before, soon after it.
    TRepeatFilter repeats_;
    TCodePageEncoding encoding_;
    TByteSet leadBytes_;
    std::unique_ptr<TPendingBoxes> boxes_;
    // Received data waits while boxes wait or are open.
    TDeliveryHoldPtr boxHold_;
    // The detector's timer, stopped while boxes or the owner's holds are open.
    int timerHolds_ = 0;
    bool timerStoppedByHold_ = false;
    bool typing_ = false;
    std::unique_ptr<TPasteTyping> paste_;
    // A busy clipboard is told once until a paste goes through again.
    bool busyTold_ = false;
    // "TargetWindow"; nullopt while its rule cannot be used (packets wait).
    std::optional<TTargetWindowRule> target_ = TTargetWindowRule();
    // The typing lock, held from TakeTurn to the packet's end.
    TDeliveryHoldPtr turn_;
    std::vector<TWaitingPacket> waiting_;
    // What rules insert besides the device's data.
    std::unique_ptr<TRuleFacts> systemFacts_;
    TRuleFacts* facts_ = nullptr;
    std::string profile_;
    std::string port_;
    std::optional<std::string> computer_;
    uint64_t typedPackets_ = 0; // ${seq}: this count + 1
    std::optional<TRuleFields> lastRule_;
    TDeliveryHoldPtr waitHold_;
    std::string waitingFor_;
};
