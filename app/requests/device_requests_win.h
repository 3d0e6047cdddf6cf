#pragma once
// The requests to the device, as the main window runs them: the schedule
// (request_schedule.h) on the device link, the system-wide hotkey, and the
// tray menu's "Send request" (shown while a Request is set). The port's
// opening and closing reach it as the port's own notices; the window tells
// it of each packet (TAnswer) and of new settings (Configure).
//
// The hotkey is registered with the system for a hidden window of this
// object; its WM_HOTKEY is posted, so a press while a packet is typed is
// handled after the packet, as the schedule's timers are. A hotkey that
// another program (or another profile) holds is told once, in the log and
// a balloon; the rest works.
//
// Windows only; everything runs on the main thread.

#include <functional>
#include <memory>
#include <string>

#include "app/settings/request_hotkey.h"
#include "app/requests/request_schedule.h"
#include "components/core/data_medium.h"
#include "components/core/hidden_window_win.h"

struct TSettings;
class TDeviceLink;
class TPopupMenu;
class TMenuItem;
class TAction;
class TActionList;

class TDeviceRequests final : private IMediumEventSink, private TRequestLink {
public:
    // tell(text, balloon): a line for the log, and the tray's balloon too.
    using TTell = TRequestSchedule::TTell;

    // The menu item goes into menu at menuIndex while a Request is set; its
    // action into actions. owner owns both.
    TDeviceRequests(TComponent* owner, TDeviceLink& link, TPopupMenu& menu, int menuIndex,
                    TActionList& actions, TTell tell);
    ~TDeviceRequests();
    TDeviceRequests(const TDeviceRequests&) = delete;
    TDeviceRequests& operator=(const TDeviceRequests&) = delete;

    // The link the requests go to from now on (the window's link in use).
    void SetLink(TDeviceLink& link);
    // The request values of settings in force; the hotkey registered anew.
    // tellProblems: each value that cannot be used is told (at start).
    void Configure(const TSettings& settings, bool tellProblems);

    // Held while a packet from the device is handled: it answers the last
    // request, requests wait until it is typed, and with RequestAfterPacket
    // the next one follows it.
    class TAnswer {
    public:
        explicit TAnswer(TDeviceRequests& requests);
        ~TAnswer();
        TAnswer(const TAnswer&) = delete;
        TAnswer& operator=(const TAnswer&) = delete;

    private:
        TDeviceRequests& requests_;
    };

    // Received data waits to be typed, or no longer does: requests wait too.
    void SetDataWaiting(bool waiting) { schedule_.SetWaiting(waiting); }

    // The tray menu's "Send request".
    TAction* acSendRequest = nullptr;
    TMenuItem* miSendRequest = nullptr;

private:
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    void MediumEvent(TObject* sender, int kind) override;
    bool IsOpen() const override;
    std::string PortName() const override;
    bool Send(const TLineSteps& steps) override;
    bool InputWaiting() const override;
    bool Sending() const override;
    void RegisterHotkey(const std::string& text);
    void UnregisterHotkey();

    TDeviceLink* link_;
    TPopupMenu& menu_;
    int menuIndex_;
    TTell tell_;
    TRequestSchedule schedule_;
    THiddenWindow window_;
    THotkey hotkey_;
    std::string hotkeyText_;
    // The hotkey that the system refused last (told once).
    std::string refusedText_;
};
