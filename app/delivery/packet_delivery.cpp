#include "app/delivery/packet_delivery.h"

#include <utility>

#include "app/delivery/box_redirect.h"
#include "app/delivery/paste_typing.h"
#include "app/delivery/sent_log_line.h"
#include "app/settings/encoding_setting.h"
#include "app/delivery/typing_outcome.h"
#include "keys/key_injector.h"
#include "keys/packet_typing.h"
#include "keys/sendkeys.h"
#include "keys/text_decoder.h"
#include "packets/data_processor.h"

namespace {

// How often a packet standing still in the middle looks again: at its
// window, and (sooner) at the typing lock another instance holds.
constexpr uint32_t kRestRecheckMs = 250;
constexpr uint32_t kRestTurnRecheckMs = 20;

// Sets a flag for as long as it lives, and puts back what it was.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = before_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    const bool before_;
};

} // namespace

// Received data waits through the seat's hold; the detector's timer through
// ours.
class TPacketDelivery::TTimerHold final : public TDeliveryHold {
public:
    TTimerHold(TPacketDelivery& delivery, TDeliveryHoldPtr received)
        : delivery_(delivery), received_(std::move(received))
    {
        delivery_.HoldDetectorTimer(true);
    }
    ~TTimerHold() override { delivery_.HoldDetectorTimer(false); }

private:
    TPacketDelivery& delivery_;
    TDeliveryHoldPtr received_;
};

TPacketDelivery::TPacketDelivery(TDeliverySeat& seat, TCustomLogFile& log, TCodePages& pages,
                                 TWindowIntegrity& integrity, TDataProcessor& detector, uint32_t boxSettleMs)
    : seat_(seat), log_(log), pages_(pages), detector_(detector), elevated_(integrity),
      boxes_(std::make_unique<TPendingBoxes>(boxSettleMs))
{
    UseDeviceEncoding(*FindCodePageEncoding(pages_, TTextEncoding{TEncodingChoice::Ansi}));
    UseClipboard(DefaultClipboard());
    boxes_->OnBusyChanged = [this](bool busy) {
        if (busy)
            boxHold_ = seat_.HoldReceivedData();
        else
            boxHold_.reset();
    };
    // A timeout packet typed now would go into the open box.
    boxes_->OnShowingChanged = [this](bool showing) { HoldDetectorTimer(showing); };
}

TPacketDelivery::~TPacketDelivery()
{
    // Boxes not shown yet are dropped; their hold goes with them.
    boxes_.reset();
    boxHold_.reset();
}

void TPacketDelivery::UseClipboard(TClipboard* clipboard)
{
    paste_ = clipboard ? std::make_unique<TPasteTyping>(*clipboard) : nullptr;
}

void TPacketDelivery::Configure(const TSettings& settings, const std::vector<std::string>& unreadable)
{
    settings_ = settings;
    method_ = TypingMethodFromSetting(settings_.TypingMethod);
    shaping_ = TPacketShaping(settings_, unreadable);
    repeats_.SetWindow(settings_.SkipRepeats);
    std::string targetProblem;
    target_ = TTargetWindowRule::Parse(settings_.TargetWindow, targetProblem);
    const TEncodingSetting encoding = EncodingFromSetting(pages_, settings_.Encoding);
    UseDeviceEncoding(encoding.Encoding);
    if (!encoding.Report.empty()) seat_.Announce(encoding.Report, dlSimple);
}

void TPacketDelivery::SetEndKeys(const std::string& endKeys)
{
    settings_.EndKeys = endKeys;
}

void TPacketDelivery::TellProblems()
{
    // Packets are logged as ignored until the value is mended.
    for (const TShapingProblem& problem : shaping_.Problems()) seat_.Announce(problem.Message, dlSimple);
    // Each packet goes without the end key, and its box follows the packet.
    if (const auto problem = KeyStringSettingProblem("End key", settings_.EndKeys))
        seat_.Announce(*problem, dlSimple);
    // Packets wait until the rule is mended.
    if (const auto problem = TargetWindowProblem(settings_.TargetWindow)) seat_.Announce(*problem, dlSimple);
}

void TPacketDelivery::UseDeviceEncoding(const TCodePageEncoding& encoding)
{
    encoding_ = encoding;
    leadBytes_ = DeviceLeadBytes(pages_, encoding_);
    detector_.SetLeadBytes(leadBytes_);
}

void TPacketDelivery::Dropped(int32_t count)
{
    log_.LogMessage(dlDebug, "Dropped: " + std::to_string(count) + " bytes without an end of packet");
}

void TPacketDelivery::SetSource(const std::string& profile, const std::string& port)
{
    profile_ = profile;
    port_ = port;
}

void TPacketDelivery::UseRuleFacts(TRuleFacts& facts)
{
    facts_ = &facts;
    computer_.reset();
}

TRuleContext TPacketDelivery::RuleContext(int64_t scanMs)
{
    if (!facts_) {
        systemFacts_ = MakeSystemRuleFacts();
        facts_ = systemFacts_.get();
    }
    if (!computer_) computer_ = facts_->ComputerName();
    TRuleContext context;
    context.ScanTime = facts_->LocalTime(scanMs);
    context.Seq = typedPackets_ + 1;
    context.Profile = profile_;
    context.Port = port_;
    context.Computer = *computer_;
    return context;
}

void TPacketDelivery::Deliver(const std::string& packetData, uint32_t arrivalTick)
{
    // The scan's time, taken now: the packet may wait for its window.
    int64_t scanMs = 0;
    if (shaping_.HasRules()) {
        if (!facts_) RuleContext(0);
        scanMs = ClockTimeOfTick(*facts_, arrivalTick);
    }
    if (waiting_.empty() && TakeTurn()) {
        DeliverNow(packetData, arrivalTick, scanMs);
        return;
    }
    waiting_.push_back({packetData, arrivalTick, scanMs});
    if (!waitHold_) waitHold_ = seat_.HoldReceivedData();
}

void TPacketDelivery::Resume()
{
    // A packet standing still in the middle sees the change itself; while a
    // box or the owner's hold is open nothing is typed (the owner asks
    // again later).
    if (typing_ || boxes_->Busy() || timerHolds_ > 0) return;
    // Also when typing fails: data received meanwhile comes once none waits.
    struct ReleaseWhenDone {
        TPacketDelivery& delivery;
        ~ReleaseWhenDone()
        {
            if (delivery.waiting_.empty()) delivery.waitHold_.reset();
        }
    } release{*this};
    while (!waiting_.empty() && TakeTurn()) {
        const TWaitingPacket next = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        DeliverNow(next.Data, next.ArrivalTick, next.ScanMs);
    }
}

bool TPacketDelivery::TakeTurn()
{
    if (!target_) return NoteWait("Waiting for " + settings_.TargetWindow);
    TDeliveryHoldPtr turn = seat_.TakeTypingTurn([this] { ReleaseAbandonedKeys(); });
    if (!turn) return NoteWait(kWaitingOtherInstance);
    // Looked at with the lock held: while another instance typed, the
    // window in front may have changed. Only a rule looks at the window's
    // caption and program.
    if (!NoteWait(WhyPacketWaits(seat_.PlaceNow(!target_->Any()), *target_))) return false;
    turn_ = std::move(turn);
    return true;
}

bool TPacketDelivery::NoteWait(const std::optional<std::string>& why)
{
    if (!why) {
        if (!waitingFor_.empty()) {
            waitingFor_.clear();
            seat_.ShowWaiting("");
        }
        return true;
    }
    if (*why != waitingFor_) {
        waitingFor_ = *why;
        log_.LogMessage(dlDebug, waitingFor_);
        seat_.ShowWaiting(waitingFor_);
    }
    return false;
}

bool TPacketDelivery::RestMayGo(TMessagePump& pump, const void* window, TGivenUp& givenUp)
{
    // While the packet stands still, other instances may type, but not
    // into its window.
    TDeliveryHoldPtr kept;
    for (;;) {
        std::optional<std::string> why = WhyRestWaits(seat_.PlaceNow(false), window);
        if (!why && !turn_) {
            turn_ = seat_.TakeTypingTurn([this] { ReleaseAbandonedKeys(); });
            // Looked at again with the lock held.
            why = turn_ ? WhyRestWaits(seat_.PlaceNow(false), window) : kWaitingOtherInstance;
        }
        if (NoteWait(why)) return true;
        if (window && !seat_.WindowOpen(window))
            givenUp = TGivenUp::WindowClosed;
        else if (seat_.CloseRequested())
            givenUp = TGivenUp::Closing;
        if (givenUp != TGivenUp::No) {
            NoteWait(std::nullopt);
            return false;
        }
        if (turn_) {
            if (window) kept = seat_.KeepWindow(window);
            turn_.reset();
        }
        // Only while a packet stands still in the middle: the user gets the
        // window back, unlocks, or closes it; or the other instance is done.
        pump.Pause(*why == kWaitingOtherInstance ? kRestTurnRecheckMs : kRestRecheckMs);
    }
}

void TPacketDelivery::DeliverNow(const std::string& packetData, uint32_t arrivalTick, int64_t scanMs)
{
    // The turn that TakeTurn took ends with the packet, however it ends.
    struct TurnEnds {
        TDeliveryHoldPtr& turn;
        ~TurnEnds() { turn.reset(); }
    } turnEnds{turn_};
    const TShapedPacket shaped = shaping_.Shape(packetData, settings_.EndKeys, leadBytes_,
                                                shaping_.HasRules() ? RuleContext(scanMs) : TRuleContext());
    switch (shaped.Outcome) {
    case TPacketOutcome::Empty: log_.LogMessage(dlDebug, "(empty string not sent)"); return;
    case TPacketOutcome::Ignored:
        log_.LogMessage(dlDebug,
                        "Ignored: " + (shaped.IgnoredText.empty() ? shaped.Packet : shaped.IgnoredText));
        return;
    case TPacketOutcome::Typed: break;
    }
    // A rule's output may change with the time and the counter: a repeat is
    // the same packet through the same rule.
    const std::string repeatText =
        shaped.Rule ? "(rule " + std::to_string(shaped.Rule->Rule) + ") " + shaped.Packet + shaped.BadEndKeys
                    : shaped.SentText() + shaped.BadEndKeys;
    if (repeats_.IsRepeat(repeatText, arrivalTick)) {
        log_.LogMessage(dlDebug, "Ignored: repeat of " + shaped.Packet);
        return;
    }
    // The close command came while an earlier packet of this block was
    // typed: nothing more is typed before the link closes.
    if (seat_.CloseRequested()) {
        repeats_.NotTyped();
        return;
    }
    // The packet was cut and shaped on bytes; what its bytes say depends on
    // the device's encoding. The log shows the bytes as they came.
    const TReadPacket read = ReadShapedPacket(shaped, pages_, encoding_);
    if (read.NothingValid()) {
        // Nothing of the device's text could be read: nothing is typed, not
        // even the end key, as for a packet of blanks.
        log_.LogMessage(dlDebug, SentLogLine(shaped.Packet, 0, read.InvalidBytes, encoding_.NotValidText()));
        return;
    }
    // About the window that gets the keys, taken before typing; its level is
    // read after, so that the keys do not wait for it, and told after, so
    // that a log that cannot be written costs no keys. Told also when the
    // typing failed: the keys may not have arrived, the more reason to know.
    void* const front = elevated_.WindowInFront();
    const auto tellElevated = [this, front] {
        void* const elevated = elevated_.WindowToReport(front);
        if (!elevated) return;
        seat_.Announce(kElevatedTargetMessage, dlDebug);
        elevated_.Reported(elevated);
    };
    std::optional<TTyped> typed;
    try {
        typed = TypePacket(shaped, read);
    } catch (...) {
        repeats_.NotTyped();
        try {
            tellElevated();
        } catch (...) {
            // The typing's own failure is the one to report.
        }
        throw;
    }
    // Only a packet typed whole is one that a repeat may skip.
    if (typed)
        repeats_.Typed(repeatText, arrivalTick);
    else
        repeats_.NotTyped();
    tellElevated();
    if (!typed) return;
    ++typedPackets_;
    lastRule_ = shaped.Rule;
    // With a rule, the line shows the packet as it came and names the rule
    // (Try it shows what the rule types).
    const std::string sent =
        shaped.Rule ? shaped.Packet + settings_.EndKeys : shaped.SentText() + shaped.BadEndKeys;
    log_.LogMessage(dlDebug,
                    SentLogLine(sent, typed->ControlsNotTyped, read.InvalidBytes, encoding_.NotValidText(),
                                typed->WithoutKey, typed->Pasted, shaped.Rule ? shaped.Rule->Rule : 0));
}

std::optional<TPacketDelivery::TTyped> TPacketDelivery::TypePacket(const TShapedPacket& shaped,
                                                                   const TReadPacket& read)
{
    // One packet at a time (see the header): received data and the user's
    // commands wait, and what handlers of sent messages would start waits
    // for the end of the packet.
    const TDeliveryHoldPtr received = seat_.HoldReceivedData();
    const TDeliveryHoldPtr commands = seat_.HoldCommands();
    const TFlagScope typing(typing_);
    // No other instance types while this packet, its end key and its
    // pauses go: the turn is ours since TakeTurn (RestMayGo lets it go
    // while the packet stands still).
    // A box opened now would take the foreground while the keys already
    // sent are still on their way, and catch them: the interpreter's boxes
    // wait until the keys have arrived.
    const TTypingPlatform system = InstalledTypingPlatform();
    TBoxRedirect boxes([this](const std::string& boxText, const std::string& caption) {
        PostBox([boxText, caption] { InstalledTypingPlatform().Boxes.MessageBoxA(boxText, caption); });
    });
    const TTypingPlatform platform(system.Keyboard, system.Pump, boxes);
    // Also when the typing fails: the keys sent so far count.
    struct KeysSent {
        TPendingBoxes& boxes;
        ~KeysSent() { boxes.KeysInjected(); }
    } keysSent{*boxes_};
    // The parts in order (the Prefix, the packet's text and the key strings
    // of its translated bytes, the end key), as one unit (packet_typing.h).
    std::vector<TPacketPart> parts;
    for (const TReadPart& part : read.Parts) parts.push_back({part.IsKeyString, part.Text});
    TTyped typed;
    // The packet's window: the one its first key goes to. Only a key delay
    // leaves room for another to come in front.
    const void* const window = seat_.WindowInFront();
    TGivenUp givenUp = TGivenUp::No;
    std::function<bool()> goOn;
    if (settings_.KeyDelay > 0)
        goOn = [this, &platform, window, &givenUp] { return RestMayGo(platform.Pump, window, givenUp); };
    try {
        typed = TypeParts(platform, parts, goOn);
        typed.ControlsNotTyped += shaped.ControlsNotTyped + read.ControlsNotTyped;
    } catch (const ETypingStopped& stopped) {
        if (givenUp == TGivenUp::WindowClosed) {
            seat_.Announce(NotTypedLine("the window closed", stopped), dlSimple);
            return std::nullopt;
        }
        if (givenUp == TGivenUp::Closing) {
            log_.LogMessage(dlDebug, NotTypedLine("SerWedge is closing", stopped));
            return std::nullopt;
        }
        // Told as a failed packet is; the log keeps what was not typed.
        log_.LogMessage(dlDebug, TypingStoppedLogLine(stopped));
        throw;
    }
    // An end key that cannot be typed (told at start) is read on its own
    // after the packet: the interpreter's box, or its error, tells why.
    if (!shaped.BadEndKeys.empty()) {
        if (settings_.KeyDelay > 0) platform.Pump.Pause(settings_.KeyDelay);
        SendKeys(platform, AnsiText(pages_, shaped.BadEndKeys), true, settings_.KeyDelay);
    }
    return typed;
}

TPacketDelivery::TTyped TPacketDelivery::TypeParts(const TTypingPlatform& platform,
                                                   const std::vector<TPacketPart>& parts,
                                                   const std::function<bool()>& goOn)
{
    TTyped typed;
    if (method_ == TTypingMethod::Paste && paste_) {
        const std::u16string pasteKeys = AnsiText(pages_, settings_.PasteKeys);
        if (const auto left =
                paste_->Type(platform, parts, pasteKeys, settings_.KeyDelay, settings_.PasteRestore)) {
            busyTold_ = false;
            return {*left, 0, true};
        }
        if (!busyTold_) log_.LogMessage(dlDebug, kClipboardBusyLine);
        busyTold_ = true;
    }
    if (method_ == TTypingMethod::KeysOnly) {
        const uint16_t language = static_cast<uint16_t>(TargetKeyboardLayout(platform.Keyboard) & 0xFFFF);
        const TAltCodes codes(pages_, pages_.LanguageAnsiCodePage(language));
        typed.ControlsNotTyped =
            TypePacketParts(platform, parts, settings_.KeyDelay, &codes, &typed.WithoutKey, goOn);
        return typed;
    }
    typed.ControlsNotTyped = TypePacketParts(platform, parts, settings_.KeyDelay, nullptr, nullptr, goOn);
    return typed;
}

void TPacketDelivery::ReleaseAbandonedKeys()
{
    // The instance that died may have left a modifier down in the middle
    // of a packet: let it go before our keys.
    const TTypingPlatform platform = InstalledTypingPlatform();
    TKeyInjector keys(platform, true);
    for (const uint8_t vk : {kVkShift, kVkControl, kVkMenu}) keys.ReleaseKey(vk);
    log_.LogMessage(dlDebug, kTypingLockTakenOverLine);
}

TDeliveryHoldPtr TPacketDelivery::Hold()
{
    return std::make_unique<TTimerHold>(*this, seat_.HoldReceivedData());
}

void TPacketDelivery::PostBox(std::function<void()> show)
{
    boxes_->Post([this, show = std::move(show)] {
        // After the close command the loop is ending: a box would only flash.
        if (!seat_.Ending()) show();
    });
}

void TPacketDelivery::HoldDetectorTimer(bool hold)
{
    TProcessorTimer& timer = detector_.Timer();
    if (hold) {
        if (timerHolds_++ > 0) return;
        timerStoppedByHold_ = timer.Enabled();
        if (timerStoppedByHold_) timer.SetEnabled(false);
    } else if (timerHolds_ > 0 && --timerHolds_ == 0 && timerStoppedByHold_) {
        timerStoppedByHold_ = false;
        // It counts its time again from now.
        if (!timer.Enabled()) timer.SetEnabled(true);
    }
}
