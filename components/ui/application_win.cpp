/*
 * Runs the message loop and ties the main form, idle work and error reporting to it. Run() repeats
 * HandleMessage(), which takes one message through ProcessMessage() or, with the queue empty, goes
 * to Idle(). Idle() raises the idle handlers, updates the action lists of visible windows and
 * sleeps until a message comes. A window subclass on the main form reports minimizing and
 * destruction back to the application object. Idle and minimize handlers are called from copies of
 * their lists, because a handler may change the list it is in.
 */
#include "application_win.h"

#include <commctrl.h>

#include <algorithm>

#include "components/ui/application_error_box.h"
#include "components/core/exception_handler.h"
#include "components/core/sysutils.h"

namespace {

constexpr UINT_PTR kMainFormSubclassId = 0x5357; // 'SW'

// Built on the first call, which the initializer of Application makes, and kept until the program
// exits.
TApplication& DefaultApplication()
{
    static TApplication app;
    return app;
}

int DefaultMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    return MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}

} // namespace

TApplication* Application = &DefaultApplication();

// Drops the registration of an action list when the list is destroyed.
class TApplication::ActionListWatcher : public TComponent {
public:
    explicit ActionListWatcher(TApplication& app) : app_(app) {}
    ~ActionListWatcher() override { SendFreeNotifications(); }

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        // The cast relies on RegisterActionList() being where the watcher is handed out, so that
        // the components reporting here are action lists.
        if (operation == TOperation::opRemove)
            app_.UnregisterActionList(static_cast<TActionList*>(component));
    }

private:
    TApplication& app_;
};

TApplication::TApplication()
    : MessageBoxFunction(DefaultMessageBox), watcher_(std::make_unique<ActionListWatcher>(*this))
{
}

TApplication::~TApplication()
{
    // The subclass carries a raw pointer to this object, so it has to come off before the object
    // goes.
    SetMainForm(nullptr);
    // The handler installed by Initialize() refers to this object.
    if (handlerInstalled_) SetExceptionHandler(std::move(previousHandler_));
    // Without this, a TApplicationEvents that outlives the application would call RemoveEvents()
    // on a dead object.
    for (TApplicationEvents* e : events_) e->application_ = nullptr;
    events_.clear();
    actionLists_.clear();
    watcher_.reset();
}

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    TExceptionHandler previous = SetExceptionHandler([this](const std::exception& e) { HandleException(e); });
    // A second Initialize() gets back this object's own handler. Keeping only the first result
    // lets the destructor restore the one from before.
    if (!handlerInstalled_) previousHandler_ = std::move(previous);
    handlerInstalled_ = true;
}

void TApplication::SetMainForm(HWND window)
{
    if (window == mainForm_) return;
    // The old window may have been destroyed already, and then there is no subclass left to
    // remove.
    if (mainForm_ && IsWindow(mainForm_))
        RemoveWindowSubclass(mainForm_, MainFormSubclass, kMainFormSubclassId);
    mainForm_ = window;
    if (window)
        SetWindowSubclass(window, MainFormSubclass, kMainFormSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK TApplication::MainFormSubclass(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                                DWORD_PTR data)
{
    auto* app = reinterpret_cast<TApplication*>(data);
    switch (msg) {
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command internally: 0xF022 & 0xFFF0 gives 0xF020,
        // which is SC_MINIMIZE. The command is not passed on, as Minimize() does the work; its
        // ShowWindow call comes back as WM_SIZE, not as another WM_SYSCOMMAND.
        if ((wp & 0xFFF0) == SC_MINIMIZE) {
            app->Minimize();
            return 0;
        }
        break;
    case WM_SIZE:
        // Minimized by other means (the taskbar, ShowWindow): a minimize
        // handler may still hide the window.
        if (wp == SIZE_MINIMIZED) {
            const LRESULT r = DefSubclassProc(wnd, msg, wp, lp);
            for (auto& h : std::vector(app->minimizeHandlers_)) {
                try {
                    // True ends the round. A handler that throws counts as declining here and the
                    // next one is asked, unlike in Minimize().
                    if (h.second()) break;
                } catch (...) {
                    HandleCurrentException();
                }
            }
            return r;
        }
        break;
    case WM_NCDESTROY:
        // WM_NCDESTROY is the last message a window gets, so the subclass and the stored handle
        // are dropped now; the message itself still goes on to the default processing below.
        RemoveWindowSubclass(wnd, MainFormSubclass, kMainFormSubclassId);
        if (app->mainForm_ == wnd) {
            app->mainForm_ = nullptr;
            app->Terminate();
        }
        break;
    }
    return DefSubclassProc(wnd, msg, wp, lp);
}

void TApplication::Run()
{
    if (ShowMainForm && mainForm_) ShowWindow(mainForm_, SW_SHOW);
    while (!terminated_) HandleMessage();
    // Terminate() posted a quit that the loop did not have to read.
    MSG msg;
    // A quit left in the queue would end the next message loop run on this thread.
    PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

void TApplication::Terminate()
{
    if (terminated_) return;
    terminated_ = true;
    // Wakes the loop and ends any modal loop running inside it.
    PostQuitMessage(0);
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

void TApplication::HandleMessage()
{
    MSG msg;
    if (!ProcessMessage(msg)) Idle();
}

// False means only that the queue was empty. A quit returns true, so ProcessMessages() goes on
// draining and HandleMessage() does not turn idle because of it.
bool TApplication::ProcessMessage(MSG& msg)
{
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    try {
        bool handled = false;
        if (OnMessage) OnMessage(msg, handled);
        if (!handled) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    } catch (...) {
        HandleCurrentException();
    }
    return true;
}

void TApplication::Idle()
{
    ++idleCount_;
    bool done = true;
    // A handler may create or destroy application events.
    const std::vector<TApplicationEvents*> snapshot = events_;
    for (TApplicationEvents* e : snapshot) {
        if (std::find(events_.begin(), events_.end(), e) == events_.end() || !e->OnIdle) continue;
        try {
            // The handlers share one flag: if the first sets it to false and later ones leave it
            // alone, the loop comes straight back without updating action lists or waiting.
            e->OnIdle(e, done);
        } catch (...) {
            HandleCurrentException();
        }
    }
    if (!done) return;
    UpdateVisibleActionLists();
    // A handler may have called Terminate() during this pass; Run() must then get to test
    // terminated_ instead of going to sleep.
    if (!terminated_) WaitMessage();
}

void TApplication::UpdateVisibleActionLists()
{
    const std::vector<ListEntry> snapshot = actionLists_;
    for (const ListEntry& entry : snapshot) {
        const bool registered = std::any_of(actionLists_.begin(), actionLists_.end(),
                                            [&](const ListEntry& e) { return e.list == entry.list; });
        if (!registered || !IsWindowVisible(entry.window)) continue;
        try {
            // An exception ends the pass through this list only; the lists after it still get
            // their update.
            entry.list->UpdateActions();
        } catch (...) {
            HandleCurrentException();
        }
    }
}

void TApplication::HandleException(const std::exception& e)
{
    try {
        const std::string text = ErrorBoxText(ExceptionMessage(e));
        // GetActiveWindow() is null when no window of this thread is active, and the box then has
        // no owner.
        if (MessageBoxFunction) MessageBoxFunction(GetActiveWindow(), text, Title, MB_ICONERROR | MB_OK);
    } catch (...) {
        // The box itself failed; the program goes on.
    }
}

void TApplication::Minimize()
{
    for (auto& h : std::vector(minimizeHandlers_)) {
        try {
            if (h.second()) return;
        } catch (...) {
            // A failing handler ends the request: no further handler is asked and no ordinary
            // minimize follows.
            HandleCurrentException();
            return;
        }
    }
    // Nobody hid it: an ordinary minimize (the handlers are asked again
    // by WM_SIZE and decline again).
    if (mainForm_) ShowWindow(mainForm_, SW_MINIMIZE);
}

void TApplication::AddMinimizeHandler(const void* key, TMinimizeHandler handler)
{
    // One handler per key: adding again replaces the old one and moves to the end of the order.
    // The key is only compared, never dereferenced.
    RemoveMinimizeHandler(key);
    minimizeHandlers_.emplace_back(key, std::move(handler));
}

void TApplication::RemoveMinimizeHandler(const void* key)
{
    minimizeHandlers_.erase(std::remove_if(minimizeHandlers_.begin(), minimizeHandlers_.end(),
                                           [key](const auto& h) { return h.first == key; }),
                            minimizeHandlers_.end());
}

void TApplication::RegisterActionList(TActionList* list, HWND window)
{
    if (!list) return;
    for (ListEntry& e : actionLists_) {
        if (e.list == list) {
            // Registering a list again just changes its window, so it keeps one entry and one free
            // notification.
            e.window = window;
            return;
        }
    }
    actionLists_.push_back({list, window});
    list->FreeNotification(watcher_.get());
}

void TApplication::UnregisterActionList(TActionList* list)
{
    const auto before = actionLists_.size();
    actionLists_.erase(std::remove_if(actionLists_.begin(), actionLists_.end(),
                                      [list](const ListEntry& e) { return e.list == list; }),
                       actionLists_.end());
    // The list is dereferenced only when an entry was removed, so an unregistered or null pointer
    // changes nothing.
    if (before != actionLists_.size() && watcher_) list->RemoveFreeNotification(watcher_.get());
}

void TApplication::RemoveEvents(TApplicationEvents* events)
{
    events_.erase(std::remove(events_.begin(), events_.end(), events), events_.end());
}

TApplicationEvents::TApplicationEvents(TComponent* owner, TApplication* application)
    : TComponent(owner), application_(application)
{
    // Appending gives the creation order in which Idle() calls the handlers. With a null
    // application the object stays unregistered and its OnIdle is not raised.
    if (application_) application_->events_.push_back(this);
}

TApplicationEvents::~TApplicationEvents()
{
    SendFreeNotifications();
    if (application_) application_->RemoveEvents(this);
}
