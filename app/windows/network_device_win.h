#pragma once
// The main window's network device: the network link (netIn) beside the
// COM port, the port box's entries for it ("scale-1:4001" while it is the
// profile's device, and "Network device..." which asks for an address),
// the "NetworkPort" value, the line settings it asks of an RFC 2217 server
// (those of "ComConfig", which "COM parameters" edits), and what is told
// of its connection beside its loss and return: a refused connection once,
// a server without line settings once.
//
// The window keeps the one link it connects, tells and reconnects; this
// object says which one through Hooks.SwitchLink, and the window treats
// both alike. Windows only; everything runs on the main thread.

#include <functional>
#include <string>

#include "app/link/network_notices.h"
#include "components/net/network_port_win.h"
#include "components/serial/port_box_win.h"
#include "components/serial/serial_port_win.h"

class TNetworkDevice {
public:
    struct THooks {
        // The window uses link from now on (the COM port or the network link).
        std::function<void(TDeviceLink* link)> SwitchLink;
        // The link in use now.
        std::function<TDeviceLink*()> Link;
        std::function<bool()> Connect;
        // Balloon and log.
        std::function<void(const std::string& text)> Announce;
        // The window that the address window keeps disabled.
        std::function<HWND()> Owner;
    };

    // netIn is made with owner as its owner; com and box are the window's.
    TNetworkDevice(TComponent* owner, TSerialPort& com, TPortBox& box, THooks hooks);

    TNetworkPort* Port() const { return net_; }
    // The network device is the profile's device now.
    bool InUse() const { return inUse_; }
    // What "Save current settings" stores as "NetworkPort" (empty: the COM port).
    std::string Setting() const;

    // The stored "NetworkPort": an address makes the network device the
    // profile's; empty (or not an address, told by the settings) the COM
    // port. The line settings follow the COM port's record.
    void Load(const std::string& text);
    // The COM port's line settings have changed ("COM parameters", the load).
    void TakeLineSettings();

    // A connect failed: a refusal of the network device is told once.
    void OpenFailed();
    // The link has opened.
    void Opened();

    // The user chose a COM port in the box: when the network device was in
    // use, the COM port takes its place (connected when it was). True then.
    bool PortChosen();

private:
    void ChooseExtra(int index);
    // The network device at address becomes the profile's (connected when
    // the link in use was open).
    void Use(const TNetAddress& address);
    void ShowInBox();

    TSerialPort& com_;
    TPortBox& box_;
    THooks hooks_;
    TNetworkPort* net_ = nullptr;
    bool inUse_ = false;
    TNetworkNotices notices_;
};
