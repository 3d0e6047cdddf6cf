#pragma once
// TSerialPort: a serial (COM) port as a device link (device_link.h, whose
// rules it keeps). Received bytes go to the attached data processor on the
// thread that created the component (the main thread); the processors and
// other sinks registered with the medium hear of open (mekOpened), close
// (mekClosed) and port number changes (mekPortChanged).
//
// Threading: see serial_reader_win.h, port_opener_win.h and
// port_closer_win.h. In short, a reader thread per open port reads what the
// driver receives into the program's own receive queue (1 MB) and tells this
// component's hidden message-only window; the main thread hands the queued
// blocks, in order, to the data processor whenever no ReceiveHold stands and
// it is not already inside the hand-over. Opening runs on an opener's
// thread (BeginOpen). A close is complete for the program at once; stopping
// the reader and closing the handle go on on a closer's thread, and an open
// of the same port waits for that (off the main thread for a BeginOpen).
// Everything in this class runs on the main thread; the queues are the only
// state shared with the readers. Destroying the component waits (bounded)
// for its closes.
//
// Order of effects
//   SetActive(true):   port opened, settings applied, reader started; log
//                      "Comm: The port COMn is opened succesfully"; mekOpened.
//   SetActive(false):  reader told to stop; port closed for the program
//                      (the rest on a closer's thread); log "Comm: The port
//                      is closed succesfully"; OnClose; mekClosed.
//   device failure:    the same as SetActive(false), without the log line,
//                      raised from the message loop of the main thread (the
//                      reader's wait failed, or DeviceRemoved was called).
//   Inside OnClose, CloseReason() tells which of the three closed the port.
//   SetPortNumber(n):  (when open: closed as above); mekPortChanged; (when it
//                      was open: opened again as above, or the open error
//                      raised).
//
// Fatal error log lines "Comm: Fatal Error: <code>, <detail>, <message>":
//   code   the Win32 error code of the failing call, 0 when the failure is an
//          exception raised by the program (for example in ProcessData);
//   detail what failed: kFatalOpen, kFatalReceive, kFatalSave, kFatalLoad.

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/core/line_step.h"
#include "components/serial/comm_driver_win.h"
#include "components/serial/port_opener_win.h"
#include "components/serial/queued_link_win.h"
#include "components/serial/serial_config_record.h"
#include "components/serial/serial_handles_win.h"

class TSerialReader;
class TPortCloser;
class TSerialWriter;

// A line for the program's log: a line error, a full receive queue.
using TSerialNoticeEvent = TLinkNoticeEvent;

enum TParity : uint8_t {
    paNone = NOPARITY,
    paOdd = ODDPARITY,
    paEven = EVENPARITY,
    paMark = MARKPARITY,
    paSpace = SPACEPARITY
};
enum TStopBits : uint8_t { sbOne = ONESTOPBIT, sbOneAndHalf = ONE5STOPBITS, sbTwo = TWOSTOPBITS };
// Flow control: none, XON/XOFF, or RTS handshake with CTS output flow.
enum TSerialHandshake : uint8_t { spNone, spXonXoff, spHardware };

// The five line settings together, as a settings window edits them.
struct TSerialLineSettings {
    uint32_t BaudRate = 9600;
    uint8_t ByteSize = 8; // 5 to 8
    TParity Parity = paNone;
    TStopBits StopBits = sbOne;
    TSerialHandshake Handshake = spHardware;

    bool operator==(const TSerialLineSettings&) const = default;
};

// Shows the error box for an exception that left the receive handling.
using TSerialErrorBox = TLinkErrorBox;

static_assert(sizeof(DCB) == kComConfigDcbSize, "DCB must be 28 bytes in every build");
static_assert(sizeof(COMMTIMEOUTS) == kComConfigTimeoutsSize, "COMMTIMEOUTS must be 20 bytes in every build");

class TSerialPort : public TQueuedLink {
public:
    // The "detail" of the fatal error log lines (kFatalReceive: queued_link_win.h).
    enum : uint32_t { kFatalOpen = 1, kFatalSave = 3, kFatalLoad = 4 };
    static constexpr int kMinReadBuffer = 8192;

    // Every call to the serial driver goes through driver (the system's
    // when none is given), which must outlive the component.
    explicit TSerialPort(TComponent* owner = nullptr, TCommDriver* driver = nullptr);
    ~TSerialPort() override;
    const char* ClassName() const override { return "TSerialPort"; }

    // --- the port ---------------------------------------------------------
    // Active(): queued_link_win.h. true opens the port (raises Exception "Device \"COMn\" Open Error !!!\r"
    // + system text on failure, the port staying closed); false closes it;
    // the current value does nothing.
    void SetActive(bool value) override;

    // Opening off the main thread (port_opener_win.h). Begins opening the
    // port and waits at most waitMs for it: Opened when the port opened in
    // that time (as SetActive(true), mekOpened raised), the open error
    // raised as by SetActive(true) when it failed in that time, Pending
    // otherwise: the open goes on, and OnOpenDone follows on the main thread
    // (Active() then tells how it went, OpenError() why not). Already open:
    // Opened. Already opening: Pending, nothing new begins.
    TOpenStart BeginOpen(uint32_t waitMs) override;
    bool Opening() const override { return opener_ != nullptr; }
    // How SetPortNumber opens the new port of an open one: INFINITE (the
    // default) opens it on the calling thread; any other value through
    // BeginOpen with that wait, so a slow new port ends Pending and is told
    // through OnOpenDone.
    uint32_t ReopenWaitMs = INFINITE;
    // The longest a BeginOpen waits for an earlier close of the same port
    // (a driver stuck in its close after a surprise removal); then the open
    // fails with ERROR_BUSY and is tried again by the reconnection.
    uint32_t CloseWaitMs = 10000;
    // Gives a pending open up: the port is closed again as soon as its
    // driver lets go (on a closer's thread), OnOpenDone is not raised. SetActive(false), a port
    // number change and the component's destruction do it too.
    void CancelOpen() override;
    const std::string& OpenError() const override { return openError_; }
    // CloseReason(): asked to (SetActive(false)), for a port number change
    // (crPortChange), or because the device failed.

    // The system says that the device behind the port is gone (its removal
    // notice): an open port is closed as when its driver fails it
    // (crDeviceFailure, OnClose, mekClosed). Some USB serial drivers never
    // fail the reader's wait when the device is pulled, and the port would
    // look open for ever. Nothing when the port is closed.
    void DeviceRemoved() override;
    // "COM3" (any case) for this port's number.
    bool UsesDevice(const std::string& systemName) const override;

    int PortNumber() const { return portNumber_; }
    // n >= 1 (raises Exception otherwise). See "Order of effects".
    void SetPortNumber(int value);
    std::string PortName() const;
    std::string DisplayName() const override { return PortName(); }

    // --- line settings (applied at once when the port is open) --------------
    uint32_t BaudRate() const { return dcb_.BaudRate; }
    void SetBaudRate(uint32_t value);
    uint8_t ByteSize() const { return dcb_.ByteSize; } // 5 to 8
    void SetByteSize(uint8_t value);
    TParity Parity() const { return static_cast<TParity>(dcb_.Parity); }
    void SetParity(TParity value);
    TStopBits StopBits() const { return static_cast<TStopBits>(dcb_.StopBits); }
    void SetStopBits(TStopBits value);
    TSerialHandshake Handshake() const { return handshake_; }
    void SetHandshake(TSerialHandshake value);
    TSerialLineSettings LineSettings() const;
    // All five at once: checked first as the single setters check them
    // (Exception, nothing changed, for a value out of range), then applied
    // together.
    void SetLineSettings(const TSerialLineSettings& value);
    // The DCB as the component holds it and applies it.
    const DCB& Dcb() const { return dcb_; }

    // Driver queue sizes (SetupComm), taking effect at the next open.
    uint32_t InputBufferSize = 4096;
    uint32_t OutputBufferSize = 4096;

    const COMMTIMEOUTS& Timeouts() const { return timeouts_; }
    void SetTimeouts(const COMMTIMEOUTS& value);
    uint32_t ReadTimeout() const { return timeouts_.ReadTotalTimeoutConstant; }
    void SetReadTimeout(uint32_t ms);
    uint32_t WriteTimeout() const { return timeouts_.WriteTotalTimeoutConstant; }
    void SetWriteTimeout(uint32_t ms);

    // --- attached components (DataProcessor: device_link.h; Log:
    // queued_link_win.h) ---------------------------------------------------------

    // --- events (main thread) ---------------------------------------------
    // OnClose: after an open port has been closed. OnNotice, once each:
    // "Line error on COM3: parity" for the first line error of a burst, and
    // the line for a receive queue that filled up (reading stops until the
    // program takes bytes out).
    TNotifyEvent OnAfterReceive; // after each block went to ProcessData
    // TickCount (the clock of the arrival ticks, called on the reader
    // thread), ReceiveQueueCapacity, ReceiveQueued, ReceivedTick and
    // ReceivedAgeMs: queued_link_win.h.
    //
    // ErrorBox (the box for exceptions that leave ProcessData): by default a
    // task-modal MessageBoxA. Tests install a recorder.
    //
    // ReceiveHold: received data waits, in order, in the receive queue (the
    // reader goes on reading), and goes to the processor once the last hold
    // has gone. The program holds the data while it types a packet, so that
    // nothing received starts a packet inside a message box that the typing
    // shows.

    // --- settings dialog and registry ------------------------------------------
    // The system's port settings dialog on the line settings; true (and the
    // chosen settings kept) on OK, false and nothing changed otherwise.
    bool ConfigDialog();
    // Writes the 49-byte record, and a port number above 255 whole as the
    // REG_DWORD value valueName + "Port" beside it (removed for lower
    // ports); raises Exception "Error on save config information from
    // registry" on any failure.
    void SaveToRegistry(HKEY root, const std::string& key, const std::string& valueName);
    // Reads the record when it exists and is 49 bytes long (other sizes are
    // ignored), the port number from the value beside it when that agrees
    // with the record's low 8 bits; raises Exception "Error on load config information from
    // registry" on any other failure.
    void LoadFromRegistry(HKEY root, const std::string& key, const std::string& valueName);
    // The record as SaveToRegistry writes it / taking one as LoadFromRegistry
    // does (port number 0 in the record leaves the port number unchanged).
    TComConfigRecord ConfigRecord() const;
    void ApplyConfigRecord(const TComConfigRecord& record);

    // Outgoing data; the number of bytes written (0 when closed).
    int WriteData(const void* data, int count) override;
    // Line steps for the port's writer thread (serial_writer_win.h), behind
    // those given before; returns at once. The thread starts with the first
    // steps of each open. False when the port is closed or its writer failed. A write that fails closes the port as a device
    // failure does.
    bool SendSteps(TLineSteps steps) override;
    // Every step given has been carried out (or dropped with a failure).
    bool StepsDone() const override;

    // Closes still going on behind (the reader ending, the handle closing).
    size_t ClosesPending() const;

    // MessageWindow(), the hidden window that receives the reader's
    // messages: queued_link_win.h.

protected:
    void ReceiveMessageTaken() override;
    void ReceiveRoomFreed() override;
    void TellNotices() override;
    void BlockHandedOver() override;

private:
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    void OpenPort();
    TPortOpenSettings OpenSettings();
    void StartReading(TWinHandle port);
    void FinishOpen(bool raise);
    void HandleOpenDone(WPARAM id);
    void ClosePort(TCloseReason reason);
    void HandOverClose();
    std::vector<HANDLE> PendingCloses(const std::string& path);
    void TakeLateBytes(const std::string& path, TReceiveQueue& queue);
    [[noreturn]] void FailOpen(TWinHandle& port, DWORD error);
    void ApplyState();
    void ApplyLineSettings(const DCB& dcb);
    void UpdateFlowControl();
    void HandleDeviceFailure(WPARAM generation);

    TCommDriver& driver_;
    int portNumber_ = 1;
    DCB dcb_{};
    TSerialHandshake handshake_ = spHardware;
    COMMTIMEOUTS timeouts_{0, 0, 0, 0, 100};

    TWinHandle port_;
    std::unique_ptr<TSerialReader> reader_;
    std::unique_ptr<TSerialWriter> writer_;
    std::unique_ptr<TPortOpener> opener_; // a pending open
    // Closes going on, and finished ones whose late bytes wait for the next
    // open of their port; oldest first.
    std::vector<std::unique_ptr<TPortCloser>> closers_;
    WPARAM openerId_ = 0;
    std::string openError_;
    // An OVERLAPPED with its event, for writes.
    struct TWriteIo;
};
