/*
 * Joins the request schedule, which decides when a request goes out, to the link, the tray menu
 * and a system-wide hotkey. The menu action, WM_HOTKEY and TAnswer call into the schedule; the
 * schedule calls back through IsOpen, Send, InputWaiting and Sending, which ask the link in use.
 * Configure sets up the schedule first, because the menu item and the hotkey depend on whether it
 * then has a request.
 */
#include "app/requests/device_requests_win.h"

#include <windows.h>

#include "app/settings/request_settings.h"
#include "app/settings/settings.h"
#include "components/core/device_link.h"
#include "components/ui/action.h"
#include "components/ui/popup_menu_win.h"

namespace {

constexpr char kRequestsWindowClass[] = "SerWedgeRequests";
constexpr int kHotkeyId = 1;
// Held down, the key sends once (Windows 7 and later; ignored before).
constexpr UINT kModNoRepeat = 0x4000;

// VkKeyScanA answers by the keyboard layout in use: the key code in the low byte, the shift state
// in the high byte.
ShiftedKey KeyOfChar(char c)
{
    return static_cast<ShiftedKey>(VkKeyScanA(c));
}

} // namespace

TDeviceRequests::TDeviceRequests(TComponent* owner, TDeviceLink& link, TPopupMenu& menu, int menuIndex,
                                 TActionList& actions, TTell tell)
    : link_(&link), menu_(menu), menuIndex_(menuIndex), tell_(std::move(tell)),
      schedule_(*this, [this](const std::string& text, bool balloon) { tell_(text, balloon); }),
      window_(kRequestsWindowClass, WindowProc, this)
{
    acSendRequest = new TAction(owner);
    acSendRequest->SetCaption("Send request");
    acSendRequest->SetActionList(&actions);
    acSendRequest->OnExecute = [this](TObject*) { schedule_.Send(TRequestSource::Tray); };
    // The item is created here but enters the menu only in Configure, once there is a request.
    miSendRequest = new TMenuItem(owner);
    miSendRequest->SetAction(acSendRequest);
    link_->RegisterMediumEvent(this);
}

// The requests follow the link in use (the one left was closed first, and
// told the schedule so).
void TDeviceRequests::SetLink(TDeviceLink& link)
{
    // The link already in use keeps its single registration.
    if (&link == link_) return;
    link_->UnregisterMediumEvent(this);
    link_ = &link;
    link_->RegisterMediumEvent(this);
}

TDeviceRequests::~TDeviceRequests()
{
    // Done in the body, while window_, which the hotkey is registered for, still exists.
    UnregisterHotkey();
    link_->UnregisterMediumEvent(this);
}

void TDeviceRequests::Configure(const TSettings& settings, bool tellProblems)
{
    if (tellProblems)
        for (const std::string& problem : RequestSettingProblems(settings, KeyOfChar)) tell_(problem, true);
    schedule_.Configure(settings);
    if (schedule_.HasRequest())
        menu_.Insert(menuIndex_, miSendRequest);
    else
        menu_.Remove(miSendRequest);
    // The configured key is passed on only while there is a request for it to send.
    RegisterHotkey(schedule_.HasRequest() ? settings.RequestHotkey : std::string());
}

void TDeviceRequests::RegisterHotkey(const std::string& text)
{
    const THotkey wanted = ParseHotkey(text, KeyOfChar);
    // An unchanged key that is registered stays so. After a refusal hotkey_ is empty, so the same
    // key is tried again at the next Configure and works once the other program has let it go.
    if (wanted == hotkey_ && text == hotkeyText_) return;
    // The old key goes first, since both use the same id on the same window. It is therefore gone
    // even if the new one is then refused.
    UnregisterHotkey();
    if (wanted.Vk == 0 || !window_.Handle()) return;
    if (!RegisterHotKey(window_.Handle(), kHotkeyId, wanted.Modifiers | kModNoRepeat, wanted.Vk)) {
        // Told once for this key, not at each change of other settings.
        if (text != refusedText_) tell_("The request hotkey " + text + " is held by another program", true);
        refusedText_ = text;
        return;
    }
    // After a success, a later refusal of the same key is news again.
    refusedText_.clear();
    hotkey_ = wanted;
    hotkeyText_ = text;
}

void TDeviceRequests::UnregisterHotkey()
{
    // A Vk of 0 means that no hotkey is registered.
    if (hotkey_.Vk != 0 && window_.Handle()) UnregisterHotKey(window_.Handle(), kHotkeyId);
    hotkey_ = THotkey{};
    hotkeyText_.clear();
}

LRESULT CALLBACK TDeviceRequests::WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_HOTKEY && static_cast<int>(wp) == kHotkeyId) {
        if (auto* self = WindowOwner<TDeviceRequests>(wnd)) self->schedule_.Send(TRequestSource::Hotkey);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

void TDeviceRequests::MediumEvent(TObject*, int kind)
{
    if (kind == mekOpened)
        schedule_.PortOpened();
    else if (kind == mekClosed)
        schedule_.PortClosed();
}

bool TDeviceRequests::IsOpen() const
{
    return link_->Active();
}

std::string TDeviceRequests::PortName() const
{
    return link_->DisplayName();
}

// A false result makes the schedule report the port as closed.
bool TDeviceRequests::Send(const TLineSteps& steps)
{
    return link_->SendSteps(steps);
}

// Bytes received but not yet taken from the link; the schedule then does not report a missing
// answer.
bool TDeviceRequests::InputWaiting() const
{
    return link_->ReceiveQueued() > 0;
}

bool TDeviceRequests::Sending() const
{
    return !link_->StepsDone();
}

// The wait for an answer ends before typing begins, so the time spent typing cannot run into the
// answer's timeout.
TDeviceRequests::TAnswer::TAnswer(TDeviceRequests& requests) : requests_(requests)
{
    requests_.schedule_.PacketArrived();
    requests_.schedule_.SetTyping(true);
}

TDeviceRequests::TAnswer::~TAnswer()
{
    // An exception that left a destructor would end the program.
    try {
        // Typing ends first: requests put off meanwhile go out now, and the one after the packet
        // is not put off by the typing flag itself.
        requests_.schedule_.SetTyping(false);
        requests_.schedule_.PacketDone();
    } catch (...) {
        // A log line that cannot be written costs no packet; it is told
        // through the log's own error.
    }
}
