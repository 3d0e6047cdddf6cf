#pragma once
// The application object: the message loop with its idle notification, the
// main form, the title and the standard error box.
//
// Run() handles messages until Terminate(). Each time it finds the queue
// empty it raises OnIdle of every TApplicationEvents (Done starts true);
// with Done still true it then updates the action lists registered for
// windows that are visible, and waits for the next message (WaitMessage).
// So idle comes once after each burst of messages and never while nothing
// arrives. With Done false the loop looks for messages again at once.
//
// The main form is a window handle. The application terminates when that
// window is destroyed; a main form whose close request ends in closing calls
// Terminate() itself. Minimizing the main form (system menu, taskbar) asks
// the minimize handlers first: the tray icon with MinimizeToTray hides the
// window instead.
//
// Initialize() installs HandleException as the program's exception handler,
// so exceptions that escape event handlers anywhere end in the error box.
// Everything here runs on the thread that runs the loop.

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/ui/action.h"
#include "components/core/component.h"
#include "components/core/exception_handler.h"

class TApplicationEvents;

// Shows a message box; MessageBoxA by default, a recorder in tests.
using TMessageBoxFunction =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
// Sees every message before it is dispatched; set handled to drop it
// (for example after IsDialogMessageA took it).
using TMessageEvent = std::function<void(MSG& msg, bool& handled)>;
// Asked when the application is minimized; true when it dealt with it (the
// window was hidden instead).
using TMinimizeHandler = std::function<bool()>;

class TApplication : public TObject {
public:
    TApplication();
    ~TApplication() override;
    const char* ClassName() const override { return "TApplication"; }

    // Show the main form when Run() starts. Set before Initialize().
    bool ShowMainForm = true;
    // Caption of the error box.
    std::string Title;
    TMessageEvent OnMessage;
    TMessageBoxFunction MessageBoxFunction;

    // Installs the error box as the exception handler (the previous one is
    // put back when the application object is destroyed) and initializes
    // the common controls.
    void Initialize();

    HWND MainFormHandle() const { return mainForm_; }
    // The main form's window (or nullptr to forget it). The application
    // watches it for destruction and minimizing.
    void SetMainForm(HWND window);

    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Handles the messages that are waiting, without idle processing.
    void ProcessMessages();
    // One step of Run(): one message, or idle processing when there is none.
    void HandleMessage();

    // The standard error box: the message (ErrorBoxText), Title as caption,
    // an error icon and OK. Never throws.
    void HandleException(const std::exception& e);

    // Minimizes the main form unless a minimize handler hides it.
    void Minimize();
    void AddMinimizeHandler(const void* key, TMinimizeHandler handler);
    void RemoveMinimizeHandler(const void* key);

    // The list's actions are updated after idle while window is visible.
    // The registration ends when the list is destroyed.
    void RegisterActionList(TActionList* list, HWND window);
    void UnregisterActionList(TActionList* list);
    size_t ActionListCount() const { return actionLists_.size(); }

    // Number of idle notifications raised so far (for tests and diagnostics).
    unsigned long IdleCount() const { return idleCount_; }

private:
    friend class TApplicationEvents;
    class ActionListWatcher;

    bool ProcessMessage(MSG& msg);
    void Idle();
    void UpdateVisibleActionLists();
    void RemoveEvents(TApplicationEvents* events);
    static LRESULT CALLBACK MainFormSubclass(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                             DWORD_PTR data);

    HWND mainForm_ = nullptr;
    bool terminated_ = false;
    bool handlerInstalled_ = false;
    TExceptionHandler previousHandler_; // put back on destruction
    unsigned long idleCount_ = 0;
    std::vector<TApplicationEvents*> events_;
    std::vector<std::pair<const void*, TMinimizeHandler>> minimizeHandlers_;
    struct ListEntry {
        TActionList* list;
        HWND window;
    };
    std::vector<ListEntry> actionLists_;
    std::unique_ptr<ActionListWatcher> watcher_;
};

// The program's application object.
extern TApplication* Application;

using TIdleEvent = std::function<void(TObject* sender, bool& done)>;

// Gives its owner the application's events. Several may exist; all are
// called, in creation order.
class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent* owner = nullptr, TApplication* application = Application);
    ~TApplicationEvents() override;
    const char* ClassName() const override { return "TApplicationEvents"; }

    TIdleEvent OnIdle;

private:
    friend class TApplication;
    TApplication* application_;
};
