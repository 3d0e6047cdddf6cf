/*
 * Shows a small X window and turns the key events it gets into text through libxkbcommon. The
 * constructor prepares the keymap, the compose state and the window in turn, and sets window_ only
 * once the window is mapped, so that Ok() stays false after any early return. From then on
 * WaitForText is what reads events: it passes each to Handle, which moves the key state and
 * appends to text_. Typed keys and keymap changes therefore take effect only while WaitForText
 * runs.
 */
#include "tools/testsupport/x11_receiver_linux.h"

// The XCB header has a struct field named explicit, a C++ keyword; the macro renames it for this
// include alone.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <poll.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

namespace {

// The monotonic clock keeps the timeouts right when the system time is changed.
long long NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

TX11Receiver::TX11Receiver(const std::string& title)
{
    conn_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn_)) return;
    uint8_t firstEvent = 0;
    if (!xkb_x11_setup_xkb_extension(conn_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr))
        return;
    // The server assigns this event code at run time; all XKB events share it, and Handle
    // recognises them by it.
    xkbEvent_ = firstEvent;
    device_ = xkb_x11_get_core_keyboard_device_id(conn_);
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                           XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                           XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // Without these events a layout change would go unnoticed and keys would be read with the old
    // keymap.
    xcb_xkb_select_events(conn_, static_cast<xcb_xkb_device_spec_t>(device_), events, 0, events, parts, parts,
                          nullptr);
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The locale is fixed, so the dead keys do not depend on the environment of the test. Without
    // a table compose_ stays null and Handle works from the keymap alone.
    composeTable_ = xkb_compose_table_new_from_locale(context_, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (composeTable_) compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
    LoadKeymap();

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    const xcb_window_t window = xcb_generate_id(conn_);
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                          XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_map_window(conn_, window);
    xcb_flush(conn_);
    // The focus can go to the window once it is shown.
    const long long until = NowMs() + 10000;
    bool mapped = false;
    while (!mapped && NowMs() < until) {
        if (xcb_generic_event_t* event = xcb_wait_for_event(conn_)) {
            // The mask removes the bit that marks events sent by another client. Events read
            // before the map notice are dropped, not given to Handle.
            mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            free(event);
        } else {
            break;
        }
    }
    if (!mapped) return;
    window_ = window;
    Focus();
}

TX11Receiver::~TX11Receiver()
{
    // Each pointer may still be null, since the constructor can return early.
    if (compose_) xkb_compose_state_unref(compose_);
    if (composeTable_) xkb_compose_table_unref(composeTable_);
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
    if (conn_) xcb_disconnect(conn_);
}

void TX11Receiver::Focus()
{
    xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, sizeof name - 1, name), nullptr);
    if (atom) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &window_);
        free(atom);
    }
    // The reply is not used, but waiting for it is a round trip: the server has handled the
    // requests above by the time it arrives.
    free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

void TX11Receiver::LoadKeymap()
{
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, conn_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // On failure the old keymap and state stay in use; they are released only when a new keymap is
    // there. The new state is read from the server, so modifiers held at that moment are kept.
    if (!keymap) return;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, conn_, device_);
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
}

void TX11Receiver::Handle(xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7F;
    if (type == xkbEvent_) {
        // The second byte of an XKB event tells its kind.
        const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) LoadKeymap();
        return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    if (!state_) return;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (type == XCB_KEY_RELEASE) {
        xkb_state_update_key(state_, key->detail, XKB_KEY_UP);
        return;
    }
    ++presses_;
    // The symbol is looked up before the press moves the state at the end, so a modifier acts on
    // the keys after it, not on its own press.
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, key->detail);
    char utf8[64] = {};
    bool done = false;
    if (compose_) {
        // A dead acute followed by e reports COMPOSING, which adds no text, and then COMPOSED,
        // which adds "é". Modifier presses are ignored by the feed and leave the status as it was,
        // so Shift may come between the two.
        xkb_compose_state_feed(compose_, sym);
        switch (xkb_compose_state_get_status(compose_)) {
        case XKB_COMPOSE_COMPOSING: done = true; break;
        case XKB_COMPOSE_COMPOSED:
            xkb_compose_state_get_utf8(compose_, utf8, sizeof utf8);
            // Without the reset a following modifier press would still find COMPOSED and add the
            // same text again.
            xkb_compose_state_reset(compose_);
            text_ += utf8;
            done = true;
            break;
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(compose_);
            // The key that breaks off a sequence makes no text either.
            done = true;
            break;
        case XKB_COMPOSE_NOTHING: break;
        }
    }
    if (!done) {
        // Return and Tab yield control characters, which the last branch drops along with Escape,
        // BackSpace and Delete, so these are handled first. The cast there keeps the lead bytes of
        // non-ASCII text from comparing as negative.
        if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter)
            text_ += "\n";
        else if (sym == XKB_KEY_Tab)
            text_ += "\t";
        else if (xkb_state_key_get_utf8(state_, key->detail, utf8, sizeof utf8) > 0 &&
                 static_cast<unsigned char>(utf8[0]) >= 0x20 && utf8[0] != 0x7F)
            text_ += utf8;
    }
    xkb_state_update_key(state_, key->detail, XKB_KEY_DOWN);
}

// The result refers to text_ itself, so later events and Clear() change it. On a timeout or a lost
// connection it is whatever came so far, and the caller has to compare it.
const std::string& TX11Receiver::WaitForText(const std::string& expected, int timeoutMs)
{
    const long long until = NowMs() + timeoutMs;
    auto endsWith = [&] { return text_.size() >= expected.size() && text_.compare(text_.size() - expected.size(), expected.size(), expected) == 0; };
    for (;;) {
        // The queue is emptied before the text is checked and before poll, which would not wake
        // for events XCB has already read from the socket. With expected empty, one pass is enough
        // to return.
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
            Handle(event);
            free(event);
        }
        if (endsWith()) return text_;
        const long long left = until - NowMs();
        if (left <= 0 || xcb_connection_has_error(conn_)) return text_;
        pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}
