/*
 * Finds the window in front on an X11 display and tells its owner when that may have changed. The
 * constructor opens a connection of its own and asks for property changes on the root window; the
 * event loop then calls OnEvents, which calls OnPlaceChanged when the active window property was
 * among them. While SetWatching is on, a timer makes the same call. The callback carries no data,
 * so the current place has to be asked for through PlaceNow or WindowInFront.
 */
#include "app/delivery/typing_place_x11_linux.h"

#include <poll.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "components/core/event_loop_linux.h"
#include "components/core/sysutils.h"

namespace {

// Without a window manager that sets the active window property, a change of focus sends no
// notice; this repeated look finds it.
constexpr uint32_t kLookAgainMs = 1000;

} // namespace

TX11PlaceWatch::TX11PlaceWatch(TEventLoop& loop) : loop_(loop)
{
    int screenNumber = 0;
    conn_ = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, and that has to be released too. It is
    // done here because the destructor does not run when the constructor throws.
    if (xcb_connection_has_error(conn_)) {
        xcb_disconnect(conn_);
        conn_ = nullptr;
        throw Exception("Cannot open the X display to find the window in front");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
    activeAtom_ = Atom("_NET_ACTIVE_WINDOW");
    pidAtom_ = Atom("_NET_WM_PID");
    nameAtom_ = Atom("_NET_WM_NAME");
    utf8Atom_ = Atom("UTF8_STRING");
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    // The request has no reply to wait for, so it could otherwise stay in the output buffer and no
    // notices would come.
    xcb_flush(conn_);
    watch_ = loop_.Watch(xcb_get_file_descriptor(conn_), POLLIN, [this](short) { OnEvents(); });
}

TX11PlaceWatch::~TX11PlaceWatch()
{
    // The timer and the watch call into this object, and the watch uses the connection's
    // descriptor, so both go before the connection is closed.
    if (timer_) loop_.KillTimer(timer_);
    if (watch_) loop_.Unwatch(watch_);
    if (conn_) xcb_disconnect(conn_);
}

xcb_atom_t TX11PlaceWatch::Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    free(reply);
    return atom;
}

void TX11PlaceWatch::OnEvents()
{
    bool changed = false;
    // Empties the queue first, so that several changes lead to one callback, made when no event is
    // in hand.
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        // The top bit only marks events sent by another client; it is masked off to compare the
        // type.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            changed = changed || property->atom == activeAtom_;
        }
        free(event);
    }
    if (changed && OnPlaceChanged) OnPlaceChanged();
}

void TX11PlaceWatch::SetWatching(bool on)
{
    // A non-zero timer_ means watching is on, so a repeated call neither adds a second timer nor
    // restarts the first.
    if (on == (timer_ != 0)) return;
    if (!on) {
        loop_.KillTimer(timer_);
        timer_ = 0;
        return;
    }
    timer_ = loop_.AddTimer(kLookAgainMs, true, [this] {
        if (OnPlaceChanged) OnPlaceChanged();
    });
}

xcb_window_t TX11PlaceWatch::ActiveWindow()
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = 0;
    bool told = false;
    if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4) {
        std::memcpy(&window, xcb_get_property_value(reply), 4);
        // A window of 0 counts as an answer as well: the window manager says that none is active,
        // and the input focus is not asked.
        told = true;
    }
    free(reply);
    if (told) return window;
    // No window manager names it: the window with the input focus.
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr);
    if (focus) window = focus->focus;
    free(focus);
    // Focus on the root or following the pointer names no particular window, so both count as
    // none.
    return window == XCB_INPUT_FOCUS_POINTER_ROOT || window == root_ ? 0 : window;
}

std::string TX11PlaceWatch::Caption(xcb_window_t window)
{
    // The UTF-8 name comes first, the older WM_NAME only when that is missing or empty. The length
    // 1024 is in units of four bytes, so at most 4096 bytes are read.
    for (const auto& [property, type] : {std::pair{nameAtom_, utf8Atom_},
                                         std::pair{static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME), static_cast<xcb_atom_t>(XCB_ATOM_ANY)}}) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, property, type, 0, 1024), nullptr);
        std::string text;
        if (reply && reply->type != XCB_NONE)
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        if (!text.empty()) return text;
    }
    return {};
}

std::string TX11PlaceWatch::Exe(xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    uint32_t pid = 0;
    if (reply && reply->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&pid, xcb_get_property_value(reply), 4);
    free(reply);
    if (pid == 0) return {};
    char path[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink adds no terminating zero, so the text is built from the returned length. A failure
    // gives an empty name, as does a window without a process id.
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string target(path, static_cast<size_t>(n));
    return target.substr(target.find_last_of('/') + 1);
}

TTypingPlace TX11PlaceWatch::PlaceNow(bool withFacts)
{
    TTypingPlace place;
    const xcb_window_t window = ActiveWindow();
    // The pointer only carries the window's number and must not be dereferenced; WindowOpen turns
    // it back.
    place.Window = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    if (withFacts && window) {
        place.Facts.Caption = Caption(window);
        place.Facts.Exe = Exe(window);
    }
    return place;
}

void* TX11PlaceWatch::WindowInFront()
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(ActiveWindow()));
}

bool TX11PlaceWatch::WindowOpen(const void* window)
{
    const xcb_window_t id = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(window));
    // For a number that names no window the server answers with an error, which arrives here as a
    // null reply. A window that exists but is hidden still counts as open.
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, id), nullptr);
    const bool open = reply != nullptr;
    free(reply);
    return open;
}
