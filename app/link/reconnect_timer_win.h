#pragma once
// TReconnectTimer: gives the main window's reconnection check its chances
// while the program sits hidden in the tray with its link (device_link.h:
// the serial port, or any other kind) closed. The
// application's idle notification comes only after messages, and a hidden
// tray program gets almost none, so a device plugged back in would wait for
// someone to move the mouse over the icon.
//
// - A window timer on the main window that runs only while the window is
//   hidden and the port closed, and no open of it is pending (the owner
//   calls Update when a pending open ends). It is armed to expire when the check can
//   next pass (Wait, plus a little for the coarse system tick) and raises
//   OnTimer; afterwards it is armed again for the next chance, or stopped.
//   While the port is open or the window visible no timer runs: the idle
//   program costs nothing.
// - The system's device-change broadcasts (WM_DEVICECHANGE: a device has
//   arrived, the device tree has changed) reach the main window, which is a
//   top-level window (a message-only window gets no broadcasts). While the
//   window is hidden and the port closed they raise OnDeviceArrival, so a
//   port plugged back in can be tried at once.
// - The removal notice of the open link's device (DBT_DEVICEREMOVECOMPLETE
//   naming it in a DEV_BROADCAST_PORT, which the link recognises with
//   UsesDevice) closes the link as a device failure (DeviceRemoved), shown
//   or hidden: some USB serial drivers never fail the port's pending wait
//   when the device is pulled. The loss then takes its usual course (told
//   once, retried while hidden).
// - Every device notice (arrival, removal, device tree changed) raises
//   OnDevicesChanged, shown or hidden, so that the port box follows the
//   system's ports.
// - While Busy() says so (a packet is being typed), device notices wait:
//   the system sends them, so they come in the middle of the typing's
//   message pump; each is put back in the queue (a removal as
//   kPortRemovedMessage, the device's name kept here meanwhile; the others
//   as a device tree change) and handled after the packet like every
//   posted message.
//
// The timer follows the two states by itself: it sees the window shown and
// hidden (it subclasses the main window) and the link opened and closed
// (the medium events mekOpened and mekClosed). Everything runs on the main thread.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "components/core/component.h"
#include "components/core/data_medium.h"
#include "components/core/device_link.h"

class TReconnectTimer : public TComponent, public IMediumEventSink {
public:
    // The timer's id on the window.
    static constexpr UINT_PTR kTimerId = 0x5257;
    // Added to each wait: the tick count moves in steps of up to 16 ms, so a
    // timer that expires on time may still read a tick one step short of
    // the check and would have to be armed again.
    static constexpr uint32_t kTickMarginMs = 32;

    TReconnectTimer(TComponent* owner, HWND window, TDeviceLink* link);
    ~TReconnectTimer() override;
    const char* ClassName() const override { return "TReconnectTimer"; }

    // Milliseconds until the check can next pass (0: now). Without it the
    // timer never runs.
    std::function<uint32_t()> Wait;
    // The timer expired: the check's chance.
    TNotifyEvent OnTimer;
    // A device arrived or the device tree changed, while hidden and closed.
    TNotifyEvent OnDeviceArrival;
    // A device came or went (any device notice), shown or hidden.
    TNotifyEvent OnDevicesChanged;
    // While true, device notices wait in the queue (see above).
    std::function<bool()> Busy;

    // Whether the timer is armed.
    bool Running() const { return running_; }
    // Hidden and closed, with no open pending: the timer's only state.
    bool Wanted() const;
    // Arms the timer for the next chance when wanted, stops it otherwise.
    void Update();
    // Follows another link (the program switched between a COM port and a
    // network device), then Update.
    void SetLink(TDeviceLink* link);

    // mekOpened and mekClosed of the link: it opened or closed.
    void MediumEvent(TObject* sender, int kind) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data);
    void Stop();
    void Detach();
    void DeviceRemoved(const std::string& name);
    void DevicesChanged();

    HWND window_ = nullptr;
    TDeviceLink* link_ = nullptr;
    bool running_ = false;
    // Names of removal notices put back in the queue, oldest first.
    std::deque<std::string> removals_;
};
