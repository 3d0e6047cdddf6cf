#pragma once
// TDeviceLink: one connection to a device, whatever carries it (a serial
// port today; a network device beside it). The program opens and closes it,
// shows its name, takes the data it receives, holds that data while it may
// not be handed over, writes to it, and hears when it is lost. The
// reconnection and the delivery of packets know a link only through this
// interface; what is particular to one kind (a COM port's line settings, its
// port box, its stored record) stays with that kind.
//
// What every link must do
// -----------------------
// - Open means usable. Active() turns true only once the device can be
//   read from (a network link: once it is connected, never while its
//   attempt is still going on); mekOpened follows at once. Opening,
//   closing and the events below run on the thread that made the link
//   (the main thread).
// - SetActive(true) opens on the calling thread: on failure it raises
//   Exception with the link's open error text, and the link stays closed.
//   BeginOpen(waitMs) opens off it: Opened when the link is open within
//   waitMs (the error raised as by SetActive(true) when it failed within
//   it), Pending otherwise; a pending open ends with OnOpenDone (Active()
//   tells how it went, OpenError() why not). One open at a time: a
//   BeginOpen while one is pending begins nothing. CancelOpen gives a
//   pending open up without OnOpenDone; SetActive(false) does it too.
// - Closing never waits for the device. SetActive(false) returns at once:
//   the link is closed for the program (Active() false, OnClose, mekClosed)
//   and whatever still has to end behind it (a reader thread, a driver or a
//   socket letting go) ends on a thread of its own. An open of the same
//   device that follows waits for that, off the main thread (it is then
//   just a slow open), so the device is never opened twice.
// - A lost link closes itself once. When the device goes (a removed
//   adapter, a reset connection, a silent peer), the link closes on the
//   main thread with CloseReason() crDeviceFailure, raises OnClose and
//   mekClosed once, and stays closed; it never reopens by itself (the
//   reconnection does that).
// - Received data goes, in order and on the main thread, to the attached
//   receiver (DataProcessor), one block at a time and never into a
//   receiver that is still handling a block. While a ReceiveHold exists
//   nothing is handed over: the data waits in order (a link reads on into
//   a queue of its own, so the device is not held up) and comes once the
//   last hold has gone, from the message loop, not from inside the holder.
//   Data received and not handed over when the link closes goes with it.
// - OnNotice tells lines for the program's log that are the link's news
//   (a line error, a full receive queue), each once, on the main thread.
// - WriteData writes to the device; 0 when closed. SendSteps sends a
//   request's steps in order without making the caller wait; a link without
//   modem lines writes the bytes and leaves out the line pulses and pauses.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "components/core/data_medium.h"
#include "components/core/line_step.h"

// A line for the program's log from a link.
using TLinkNoticeEvent = std::function<void(TObject* sender, const std::string& text)>;
// Shows the error box for an exception that left the handling of received
// data: text = the exception's message, caption = "Application Error".
using TLinkErrorBox = std::function<void(const std::string& text, const std::string& caption)>;

class TDeviceLink : public TDataMedium {
public:
    using TDataMedium::TDataMedium;
    ~TDeviceLink() override;
    const char* ClassName() const override { return "TDeviceLink"; }

    // --- open and close --------------------------------------------------------
    virtual bool Active() const = 0;
    virtual void SetActive(bool value) = 0;

    enum class TOpenStart : uint8_t { Opened, Pending };
    virtual TOpenStart BeginOpen(uint32_t waitMs) = 0;
    // An open has begun and not finished.
    virtual bool Opening() const = 0;
    virtual void CancelOpen() = 0;
    // After a pending open failed: the open error's message.
    virtual const std::string& OpenError() const = 0;
    TNotifyEvent OnOpenDone;

    // The name the program shows for the link: "COM3", "scale-1:4001".
    virtual std::string DisplayName() const = 0;

    // Why the link was last closed: asked to, for a change of its device
    // (another port or address), or because the device failed. Read it in
    // OnClose.
    enum TCloseReason : uint8_t { crRequested, crPortChange, crDeviceFailure };
    TCloseReason CloseReason() const { return closeReason_; }
    // After an open link has been closed, whatever closed it.
    TNotifyEvent OnClose;

    // The system's name of a device that it says is gone ("COM3", from a
    // removal notice): whether this link's device is that one.
    virtual bool UsesDevice(const std::string& systemName) const
    {
        (void)systemName;
        return false;
    }
    // The system says that the link's device is gone: an open link closes as
    // a lost one (crDeviceFailure). Nothing when closed.
    virtual void DeviceRemoved() = 0;

    // --- received data -----------------------------------------------------------
    TDataReceiver* DataProcessor() const { return dataProcessor_; }
    // Attaches value (AttachMedium(this), destruction notice); detaches the
    // previous one (AttachMedium(nullptr)).
    void SetDataProcessor(TDataReceiver* value);

    TLinkNoticeEvent OnNotice;
    // The box for exceptions that leave the receiver's ProcessData.
    TLinkErrorBox ErrorBox;

    // While a hold exists, received data is not handed over (see above).
    // A hold may outlive its link: it then does nothing.
    class ReceiveHold {
    public:
        explicit ReceiveHold(TDeviceLink& link);
        ~ReceiveHold();
        ReceiveHold(const ReceiveHold&) = delete;
        ReceiveHold& operator=(const ReceiveHold&) = delete;

    private:
        TDeviceLink& link_;
        std::shared_ptr<bool> alive_;
    };
    bool ReceiveHeld() const { return holdCount_ > 0; }
    // Received bytes not handed over yet.
    virtual size_t ReceiveQueued() const { return 0; }

    // --- sending ---------------------------------------------------------------------
    // A request's steps (line_step.h), in order; false when the link is
    // closed or the steps cannot go out.
    virtual bool SendSteps(TLineSteps steps);
    // Nothing sent with SendSteps is still queued or going out.
    virtual bool StepsDone() const { return true; }

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void SetCloseReason(TCloseReason reason) { closeReason_ = reason; }
    // An open link has been closed for reason: CloseReason(), OnClose, then
    // mekClosed. The sinks hear of the close even when OnClose fails; its
    // exception goes on afterwards.
    void AnnounceClose(TCloseReason reason);
    // The last hold has gone; data that waited is to be handed over from
    // the message loop.
    virtual void ReceiveReleased() {}

private:
    TDataReceiver* dataProcessor_ = nullptr;
    TCloseReason closeReason_ = crRequested;
    int holdCount_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
