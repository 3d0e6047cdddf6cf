#pragma once
// A device link of the test's making, for tests that need no Windows: the
// test plays the device (Feed, Lose) and the system (how opens go), and
// reads what the program did to the link (Written, Journal). It keeps the
// rules of device_link.h that a test can see:
// - received blocks go in order to the DataProcessor, one at a time, never
//   while a ReceiveHold exists and never into a receiver still handling a
//   block; what waits goes over at the next Feed or Pump (the message
//   loop's turn), not from inside the holder that let go;
// - bytes fed while closed are the device's and go nowhere (a test that
//   wants them kept feeds them after the open);
// - a lost link closes once (crDeviceFailure, OnClose, mekClosed);
// - an exception that leaves the receiver goes to ErrorBox when one is set
//   (as a port shows it and goes on), and is raised to the test otherwise.
//
// Journal, one entry a call the program made: "open", "open failed",
// "open pending", "open cancelled", "close", "lost", "write <bytes>".

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "components/core/device_link.h"

class TRecordingLink : public TDeviceLink {
public:
    explicit TRecordingLink(TComponent* owner = nullptr, std::string name = "COM1");
    ~TRecordingLink() override;
    const char* ClassName() const override { return "TRecordingLink"; }

    // --- the device and the system, played by the test --------------------
    // The device sends bytes (one block); handed over at once when open,
    // nothing held and nothing waiting ahead of it.
    void Feed(const std::string& bytes);
    // Hands over what waits, when it may (a turn of the message loop).
    void Pump();
    // The device goes: an open link closes as a lost one.
    void Lose();
    // How the next opens go: a failure raises OpenFailure; a slow open stays
    // pending (BeginOpen) until FinishOpen.
    bool FailOpens = false;
    bool SlowOpens = false;
    std::string OpenFailure = "Device \"COM1\" Open Error !!!\rThe system cannot find the file specified.";
    // Ends the pending open (OnOpenDone); it fails when FailOpens is set.
    void FinishOpen();
    // The clock of the arrival ticks (0 when not set).
    std::function<uint32_t()> Now;

    // --- what the program did -------------------------------------------------
    std::vector<std::string> Journal;
    std::string Written;
    // Bytes fed and not yet handed over.
    size_t Waiting() const;

    // --- TDeviceLink ---------------------------------------------------------------
    bool Active() const override { return active_; }
    void SetActive(bool value) override;
    TOpenStart BeginOpen(uint32_t waitMs) override;
    bool Opening() const override { return opening_; }
    void CancelOpen() override;
    const std::string& OpenError() const override { return openError_; }
    std::string DisplayName() const override { return name_; }
    bool UsesDevice(const std::string& systemName) const override { return systemName == name_; }
    void DeviceRemoved() override { Lose(); }
    int WriteData(const void* data, int count) override;
    bool ReceivedTick(uint32_t& tick) const override;
    uint32_t ReceivedAgeMs() const override;

private:
    struct TBlock {
        std::string Bytes;
        uint32_t Tick = 0;
    };
    void Open();
    void Close(TCloseReason reason);
    uint32_t Tick() const { return Now ? Now() : 0; }

    std::string name_;
    bool active_ = false;
    bool opening_ = false;
    std::string openError_;
    std::deque<TBlock> waiting_;
    bool handing_ = false;
    uint32_t handingTick_ = 0;
};
