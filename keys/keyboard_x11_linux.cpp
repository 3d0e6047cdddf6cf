/*
 * Answers Windows-style keyboard calls on an X display and types by sending fake key events.
 * SendInput first refreshes the keymap, active layout and lock state, then passes each UTF-16 unit
 * towards TypeCharacter and each virtual key through KeyOfVirtualKey to FakeKey. A character found
 * in the layout goes out through TypeStrokes; another is first bound to a spare keycode, which is
 * unbound later by a timer, on request or at destruction. The two paths meet in down_, the keys
 * held by virtual key events, which TypeStrokes lifts or reuses as modifiers. Lookups rely on the
 * layout that the last Refresh stored.
 */
#include "keys/keyboard_x11_linux.h"

// The XKB protocol header names a member "explicit", a word of C++.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <time.h>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <vector>

#include "components/core/event_loop_linux.h"
#include "components/core/sysutils.h"
#include "keys/key_injector.h"
#include "keys/keyboard_platform.h"

namespace {

// The keysyms of the virtual keys that name keys rather than characters.
struct TVirtualKeysym {
    uint8_t Vk;
    xkb_keysym_t Sym;
};
// Several codes may share a keysym: 0x10 and 0xA0 both lead to the left Shift, so down_ holds that
// key once. The right Alt has no entry because KeyOfVirtualKey tries two keysyms for it.
constexpr TVirtualKeysym kVirtualKeysyms[] = {
    {0x08, XKB_KEY_BackSpace}, {0x09, XKB_KEY_Tab},        {0x0C, XKB_KEY_Clear},      {0x0D, XKB_KEY_Return},
    {0x10, XKB_KEY_Shift_L},   {0x11, XKB_KEY_Control_L},  {0x12, XKB_KEY_Alt_L},      {0x13, XKB_KEY_Pause},
    {0x14, XKB_KEY_Caps_Lock}, {0x1B, XKB_KEY_Escape},     {0x20, XKB_KEY_space},      {0x21, XKB_KEY_Prior},
    {0x22, XKB_KEY_Next},      {0x23, XKB_KEY_End},        {0x24, XKB_KEY_Home},       {0x25, XKB_KEY_Left},
    {0x26, XKB_KEY_Up},        {0x27, XKB_KEY_Right},      {0x28, XKB_KEY_Down},       {0x2C, XKB_KEY_Print},
    {0x2D, XKB_KEY_Insert},    {0x2E, XKB_KEY_Delete},     {0x2F, XKB_KEY_Help},       {0x5B, XKB_KEY_Super_L},
    {0x5C, XKB_KEY_Super_R},   {0x5D, XKB_KEY_Menu},       {0x6A, XKB_KEY_KP_Multiply}, {0x6B, XKB_KEY_KP_Add},
    {0x6C, XKB_KEY_KP_Separator}, {0x6D, XKB_KEY_KP_Subtract}, {0x6E, XKB_KEY_KP_Decimal},
    {0x6F, XKB_KEY_KP_Divide}, {0x90, XKB_KEY_Num_Lock},   {0x91, XKB_KEY_Scroll_Lock}, {0xA0, XKB_KEY_Shift_L},
    {0xA1, XKB_KEY_Shift_R},   {0xA2, XKB_KEY_Control_L},  {0xA3, XKB_KEY_Control_R},  {0xA4, XKB_KEY_Alt_L},
};

// Virtual keys free on Windows, given to the layout's keys that make
// characters other than letters and digits.
std::vector<uint8_t> FreeVirtualKeys()
{
    // The order matters: VkKeyScanExW hands out the first code not yet in keyOfVk_, starting at
    // 0x3A. The ranges hold 84 codes, and once they are used up a further key gets none.
    std::vector<uint8_t> free;
    for (int vk = 0x3A; vk <= 0x40; ++vk) free.push_back(static_cast<uint8_t>(vk));
    for (int vk = 0x88; vk <= 0x8F; ++vk) free.push_back(static_cast<uint8_t>(vk));
    for (int vk = 0x92; vk <= 0x9F; ++vk) free.push_back(static_cast<uint8_t>(vk));
    for (int vk = 0xBA; vk <= 0xE4; ++vk)
        if (vk != 0xE2) free.push_back(static_cast<uint8_t>(vk));
    for (int vk = 0xE9; vk <= 0xF5; ++vk) free.push_back(static_cast<uint8_t>(vk));
    return free;
}

} // namespace

// The destructor does not run when a constructor throws, so each failing step below closes the
// connection itself before it raises.
TX11Keyboard::TX11Keyboard(TEventLoop* loop, const std::string& display) : loop_(loop)
{
    int screenNumber = 0;
    conn_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect returns an object even on failure, so the error has to be asked for, and the
    // failed connection still has to be disconnected.
    if (xcb_connection_has_error(conn_)) {
        xcb_disconnect(conn_);
        conn_ = nullptr;
        const char* name = display.empty() ? std::getenv("DISPLAY") : display.c_str();
        throw Exception(std::string("Cannot open the X display ") + (name && name[0] ? name : "(DISPLAY is not set)"));
    }
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Steps to the screen named in the display string: ":0.1" gives screenNumber 1 and so one
    // step.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    root_ = screens.data ? screens.data->root : 0;

    xcb_test_get_version_reply_t* xtest =
        xcb_test_get_version_reply(conn_, xcb_test_get_version(conn_, 2, 2), nullptr);
    if (!xtest) {
        xcb_disconnect(conn_);
        throw Exception("The X server has no XTest extension: keys cannot be typed");
    }
    free(xtest);
    uint8_t firstEvent = 0;
    if (!xkb_x11_setup_xkb_extension(conn_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent,
                                     nullptr)) {
        xcb_disconnect(conn_);
        throw Exception("The X server has no XKB extension: its keymap cannot be read");
    }
    // All XKB events arrive under this one response type; Refresh tells them apart by their second
    // byte.
    xkbEvent_ = firstEvent;
    device_ = xkb_x11_get_core_keyboard_device_id(conn_);
    // Told of a new keymap (setxkbmap, a new keyboard) and of changed keys.
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                           XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                           XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(conn_, static_cast<xcb_xkb_device_spec_t>(device_), events, 0, events, parts, parts,
                          nullptr);
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    compose_ = LocaleComposeTable(context_);

    // One keycode is asked for only to learn how many keysyms the server keeps per keycode.
    // Without a reply the count stays 0 and BindSpareKey binds nothing.
    const xcb_get_keyboard_mapping_cookie_t cookie =
        xcb_get_keyboard_mapping(conn_, setup->min_keycode, static_cast<uint8_t>(1));
    if (xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(conn_, cookie, nullptr)) {
        keysymsPerKeycode_ = mapping->keysyms_per_keycode;
        free(mapping);
    }
    // keymapChanged_ starts as true, so this first call loads the keymap; a null keymap_
    // afterwards means that loading failed.
    Refresh();
    if (!keymap_) {
        xcb_disconnect(conn_);
        throw Exception("The X server's keymap cannot be read");
    }
}

TX11Keyboard::~TX11Keyboard()
{
    // The timer's callback holds this object's address, so it must not outlive the object.
    if (giveBackTimer_ && loop_) loop_->KillTimer(giveBackTimer_);
    if (conn_) {
        GiveBackSpareKeys();
        // Keys left down by a batch that stopped half-way go up.
        for (const xkb_keycode_t key : down_) FakeKey(key, false);
        xcb_flush(conn_);
        xcb_disconnect(conn_);
    }
    // The lookups were built from the keymap and the compose table, so they go before both.
    lookups_.clear();
    if (compose_) xkb_compose_table_unref(compose_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

// Call this before relying on layout_, capsLocked_ or numLocked_: they are a snapshot, not kept up
// to date by events. The event loop below takes only what has already arrived and does not wait.
void TX11Keyboard::Refresh()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        // The top bit marks events sent by another client, so it is masked off before the
        // comparison.
        if ((event->response_type & 0x7F) == xkbEvent_) {
            // The XKB event's own type follows the response type.
            const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) keymapChanged_ = true;
        }
        free(event);
    }
    if (keymapChanged_) {
        // The old keymap stays in use until a new one has been read. On failure keymapChanged_
        // stays set, and the next Refresh tries again.
        if (xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, conn_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
            lookups_.clear();
            if (keymap_) xkb_keymap_unref(keymap_);
            keymap_ = keymap;
            keymapChanged_ = false;
        }
    }
    if (!keymap_) return;
    if (xkb_state* state = xkb_x11_state_new_from_device(keymap_, conn_, device_)) {
        layout_ = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        // The query gives -1 when the keymap has no such modifier, hence the test for more than 0.
        capsLocked_ = xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
        numLocked_ = xkb_state_mod_name_is_active(state, XKB_MOD_NAME_NUM, XKB_STATE_MODS_LOCKED) > 0;
        xkb_state_unref(state);
    }
}

const TKeymapLookup& TX11Keyboard::Lookup()
{
    // A lookup is built on the first use of its layout. The reference, and the stroke pointers got
    // from it, last until a Refresh loads a new keymap and clears lookups_.
    std::unique_ptr<TKeymapLookup>& lookup = lookups_[layout_];
    if (!lookup) lookup = std::make_unique<TKeymapLookup>(keymap_, layout_, compose_);
    return *lookup;
}

size_t TX11Keyboard::TakeWithoutKey()
{
    return std::exchange(withoutKey_, 0);
}

xkb_keycode_t TX11Keyboard::KeyOfVirtualKey(uint8_t vk)
{
    // Codes handed out by VkKeyScanExW come first, so that pressing such a code reaches the key it
    // was given for.
    if (const auto it = keyOfVk_.find(vk); it != keyOfVk_.end()) return it->second;
    xkb_keysym_t sym = XKB_KEY_NoSymbol;
    // Letters are sought by their small form. Only the key of the stroke found is returned, not
    // its modifiers, so a digit that needs Shift on the layout still gives its key. Function keys
    // count up from F1: 0x74 is F1 + 4, which is F5.
    if (vk >= 'A' && vk <= 'Z') sym = XKB_KEY_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') sym = XKB_KEY_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69) sym = XKB_KEY_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) sym = XKB_KEY_F1 + (vk - 0x70);
    for (const TVirtualKeysym& entry : kVirtualKeysyms)
        if (entry.Vk == vk) sym = entry.Sym;
    const TKeymapLookup& lookup = Lookup();
    if (vk == kVkRMenu) {
        // The right Alt of the keyboard, AltGr on most layouts.
        for (const xkb_keysym_t s : {XKB_KEY_ISO_Level3_Shift, XKB_KEY_Alt_R})
            if (const TKeyStroke* stroke = lookup.ForKeysym(s)) return stroke->Key;
        return 0;
    }
    if (sym == XKB_KEY_NoSymbol) return 0;
    const TKeyStroke* stroke = lookup.ForKeysym(sym);
    return stroke ? stroke->Key : 0;
}

// Only queues the event; it reaches the server with a later flush or Sync. Core keycodes fit in
// one byte, and the time value 0 means no delay.
void TX11Keyboard::FakeKey(xkb_keycode_t key, bool down)
{
    xcb_test_fake_input(conn_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<uint8_t>(key), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
}

// The server handles a connection's requests in order, so once the focus reply is here, everything
// queued before it has been processed. The reply itself is not used.
void TX11Keyboard::Sync()
{
    xcb_flush(conn_);
    free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

// Types each stroke with exactly the level keys it needs, then restores what was held, so down_
// needs no change. With Shift held and a plain "a" to type, the events are Shift up, a down, a up,
// Shift down. Held keys that choose no level, such as Ctrl, stay down.
void TX11Keyboard::TypeStrokes(const std::vector<TKeyStroke>& strokes)
{
    const TKeymapLookup& lookup = Lookup();
    // The level keys that a held key string modifier may have down.
    std::vector<xkb_keycode_t> levelKeys;
    for (const xkb_keysym_t s :
         {XKB_KEY_Shift_L, XKB_KEY_Shift_R, XKB_KEY_ISO_Level3_Shift, XKB_KEY_ISO_Level5_Shift})
        if (const TKeyStroke* stroke = lookup.ForKeysym(s)) levelKeys.push_back(stroke->Key);
    for (const TKeyStroke& stroke : strokes) {
        // What is down and not asked for goes up for the key, and down again
        // after it; what is asked for and not down goes down for it.
        std::vector<xkb_keycode_t> lifted, pressed;
        for (const xkb_keycode_t key : levelKeys)
            if (down_.count(key) &&
                std::find(stroke.Modifiers.begin(), stroke.Modifiers.end(), key) == stroke.Modifiers.end())
                lifted.push_back(key);
        for (const xkb_keycode_t key : lifted) FakeKey(key, false);
        for (const xkb_keycode_t key : stroke.Modifiers)
            if (!down_.count(key)) {
                FakeKey(key, true);
                pressed.push_back(key);
            }
        FakeKey(stroke.Key, true);
        FakeKey(stroke.Key, false);
        for (auto key = pressed.rbegin(); key != pressed.rend(); ++key) FakeKey(*key, false);
        for (const xkb_keycode_t key : lifted) FakeKey(key, true);
    }
}

// Returns the keycode now bound to the character, binding a free one if needed, or 0 when there is
// none. The caller has to Sync after a new binding and before pressing the key.
xkb_keycode_t TX11Keyboard::BindSpareKey(char32_t ch)
{
    if (const auto it = bound_.find(ch); it != bound_.end()) return it->second;
    if (keysymsPerKeycode_ == 0) return 0;
    const xkb_keysym_t sym = xkb_utf32_to_keysym(ch);
    if (sym == XKB_KEY_NoSymbol) return 0;
    for (const xkb_keycode_t key : Lookup().SpareKeys()) {
        // The core mapping request carries the keycode in one byte, while an XKB keymap may have
        // higher ones.
        if (key > 255) continue;
        bool taken = false;
        // The spare list comes from the keymap last read, which may predate bindings made in this
        // same batch, so bound_ is checked too.
        for (const auto& [c, k] : bound_) taken = taken || k == key;
        if (taken) continue;
        // The character on every level of the key, so that no modifier
        // that is down changes it.
        const std::vector<xcb_keysym_t> syms(keysymsPerKeycode_, sym);
        xcb_change_keyboard_mapping(conn_, 1, static_cast<xcb_keycode_t>(key), keysymsPerKeycode_, syms.data());
        bound_[ch] = key;
        return key;
    }
    return 0;
}

// Writes a row of empty symbols over each bound key. It kills the timer first, so it can be called
// at any moment, and does nothing more when no key is bound.
void TX11Keyboard::GiveBackSpareKeys()
{
    if (giveBackTimer_ && loop_) loop_->KillTimer(giveBackTimer_);
    giveBackTimer_ = 0;
    if (bound_.empty() || !conn_) return;
    const std::vector<xcb_keysym_t> none(keysymsPerKeycode_, XKB_KEY_NoSymbol);
    for (const auto& [ch, key] : bound_)
        xcb_change_keyboard_mapping(conn_, 1, static_cast<xcb_keycode_t>(key), keysymsPerKeycode_, none.data());
    bound_.clear();
    Sync();
}

void TX11Keyboard::ScheduleGiveBack()
{
    if (bound_.empty()) return;
    if (!loop_) return;
    // Each SendInput restarts the wait while a key is bound, so a long run of batches does not
    // lose its bindings midway.
    if (giveBackTimer_) loop_->KillTimer(giveBackTimer_);
    giveBackTimer_ = loop_->AddTimer(kSpareKeyGiveBackMs, false, [this] {
        // Cleared first, so that GiveBackSpareKeys does not kill the timer whose callback is
        // running.
        giveBackTimer_ = 0;
        GiveBackSpareKeys();
    });
}

void TX11Keyboard::TypeCharacter(char32_t ch)
{
    if (const std::vector<TKeyStroke>* strokes = Lookup().ForCharacter(ch)) {
        TypeStrokes(*strokes);
        return;
    }
    // Has to be read before BindSpareKey, which adds the character to bound_. A character already
    // bound needs no second round trip.
    const bool wasBound = bound_.count(ch) != 0;
    const xkb_keycode_t key = BindSpareKey(ch);
    if (!key) {
        ++withoutKey_;
        return;
    }
    // The server has the new symbol before the key that reads it.
    if (!wasBound) Sync();
    TypeStrokes({TKeyStroke{{}, key}});
}

// The keymap and layout are read once, so the whole batch is typed on one layout. The result is
// the number of inputs given, including those skipped for want of a key.
uint32_t TX11Keyboard::SendInput(const std::vector<TKeyInput>& inputs)
{
    Refresh();
    for (const TKeyInput& input : inputs) {
        const bool up = (input.Flags & kKeyEventKeyUp) != 0;
        if (input.Flags & kKeyEventUnicode) {
            // A character goes whole with its key-down; a surrogate pair's
            // high unit waits for the low one.
            if (up) continue;
            const char16_t unit = static_cast<char16_t>(input.Scan);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // Kept in a member, so the two halves of a pair may come in separate calls, as
                // they do through keybd_event.
                highSurrogate_ = unit;
                continue;
            }
            char32_t ch = unit;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // A low unit with no high one before it is dropped. For U+1F600 the units are D83D
                // and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (!highSurrogate_) continue;
                ch = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
            }
            // An ordinary character also clears this, so a high unit that never got its partner
            // cannot join a later low one.
            highSurrogate_ = 0;
            TypeCharacter(ch);
            continue;
        }
        // The mask key keeps a Windows menu from opening: X has none.
        if (input.Vk == kVkMaskKey) continue;
        const xkb_keycode_t key = KeyOfVirtualKey(input.Vk);
        if (!key) continue;
        FakeKey(key, !up);
        // down_ follows what was sent: TypeStrokes reads it to know which modifiers are held, and
        // the destructor releases what is left in it.
        if (up)
            down_.erase(key);
        else
            down_.insert(key);
    }
    Sync();
    ScheduleGiveBack();
    return static_cast<uint32_t>(inputs.size());
}

void TX11Keyboard::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t)
{
    SendInput({TKeyInput{vk, scan, flags}});
}

void* TX11Keyboard::GetForegroundWindow()
{
    return ForegroundWindow ? ForegroundWindow() : nullptr;
}

uint32_t TX11Keyboard::GetWindowThreadProcessId(void* window)
{
    // Every window gets the same thread id, and 0 stands for no window; GetKeyboardLayout ignores
    // the id.
    return window ? 1 : 0;
}

TKeyboardLayout TX11Keyboard::GetKeyboardLayout(uint32_t)
{
    // VkKeyScanExW and MapVirtualKeyExA do not refresh and ignore their layout argument; they use
    // the layout_ stored here or by another Refresh.
    Refresh();
    // One is added so that the first layout, index 0, does not give a null handle.
    return layout_ + 1;
}

uint32_t TX11Keyboard::MapVirtualKeyExA(uint32_t code, uint32_t mapType, TKeyboardLayout)
{
    if (mapType != 0 || code > 0xFF) return 0;
    const xkb_keycode_t key = KeyOfVirtualKey(static_cast<uint8_t>(code));
    // X keycodes lie 8 above the kernel's key codes: with evdev numbering the A key is 38 and
    // gives 30, its PC scan code 0x1E.
    return key >= 8 ? key - 8 : 0;
}

// Packs the virtual key into the low byte and the shift state into the high one: "A" on a US
// layout gives 0x0141. Gives -1 for surrogates, for characters that need two strokes (a dead key)
// or another modifier, and when no code is free.
int16_t TX11Keyboard::VkKeyScanExW(char16_t ch, TKeyboardLayout)
{
    if (ch >= 0xD800 && ch <= 0xDFFF) return -1;
    const TKeymapLookup& lookup = Lookup();
    const std::vector<TKeyStroke>* strokes = lookup.ForCharacter(ch);
    if (!strokes || strokes->size() != 1) return -1;
    const TKeyStroke& stroke = strokes->front();
    const TKeyStroke* shift = lookup.ForKeysym(XKB_KEY_Shift_L);
    const TKeyStroke* altGr = lookup.ForKeysym(XKB_KEY_ISO_Level3_Shift);
    uint16_t state = 0;
    for (const xkb_keycode_t m : stroke.Modifiers) {
        if (shift && m == shift->Key)
            state |= 0x01;
        else if (altGr && m == altGr->Key)
            state |= 0x06; // AltGr is Ctrl+Alt on Windows: typed as a character
        else
            return -1;
    }
    uint8_t vk = 0;
    // A key keeps the first code it got, whichever character asked. If "!" comes first on a US
    // layout, its key takes a free code such as 0x3A, and a later "1" returns that code without
    // Shift.
    if (const auto it = vkOfKey_.find(stroke.Key); it != vkOfKey_.end()) {
        vk = it->second;
    } else {
        const char32_t lower = (ch >= U'A' && ch <= U'Z') ? ch - U'A' + U'a' : ch;
        if (lower >= U'a' && lower <= U'z') vk = static_cast<uint8_t>('A' + (lower - U'a'));
        else if (ch >= U'0' && ch <= U'9' && state == 0) vk = static_cast<uint8_t>(ch);
        // The letter's or digit's usual code may already belong to another key, and then a free
        // one is taken instead.
        if (vk && keyOfVk_.count(vk)) vk = 0;
        if (!vk) {
            for (const uint8_t candidate : FreeVirtualKeys())
                if (!keyOfVk_.count(candidate)) {
                    vk = candidate;
                    break;
                }
        }
        if (!vk) return -1;
        // Both maps change together: this one leads SendInput back to the key, the other gives the
        // key's further characters the same code.
        keyOfVk_[vk] = stroke.Key;
        vkOfKey_[stroke.Key] = vk;
    }
    return static_cast<int16_t>((state << 8) | vk);
}

int TX11Keyboard::ToUnicodeEx(uint32_t, uint32_t, const uint8_t (&)[256], char16_t*, int, uint32_t, TKeyboardLayout)
{
    // Dead keys are never given a virtual key: nothing waits.
    return 0;
}

bool TX11Keyboard::KeyDown(xkb_keycode_t key)
{
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(conn_, xcb_query_keymap(conn_), nullptr);
    if (!reply) return false;
    // The reply is a bit map of 256 keys, 8 to a byte: key 38 is bit 6 of byte 4.
    const bool down = key < 256 && (reply->keys[key / 8] & (1u << (key % 8)));
    free(reply);
    return down;
}

int16_t TX11Keyboard::GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk > 0xFF) return 0;
    const xkb_keycode_t key = KeyOfVirtualKey(static_cast<uint8_t>(vk));
    // Bit 15 is the Windows sign for a key that is down. The server's own key map is asked, so
    // keys the user holds count as well as faked ones.
    return key && KeyDown(key) ? static_cast<int16_t>(0x8000) : 0;
}

int16_t TX11Keyboard::GetKeyState(int vk)
{
    // For the lock keys bit 0 tells whether the lock is on: Caps Lock on but not held gives 1, on
    // and held gives 0x8001.
    if (vk == kVkCapital || vk == kVkNumLock) {
        Refresh();
        const bool on = vk == kVkCapital ? capsLocked_ : numLocked_;
        return static_cast<int16_t>(GetAsyncKeyState(vk) | (on ? 1 : 0));
    }
    return GetAsyncKeyState(vk);
}

bool TX11Keyboard::GetKeyboardState(uint8_t (&state)[256])
{
    // The table is zeroed even though the call reports failure, so a caller that ignores the
    // result reads no stray bytes.
    std::fill(std::begin(state), std::end(state), uint8_t{0});
    return false;
}

bool TX11Keyboard::SetKeyboardState(const uint8_t (&)[256])
{
    return false;
}

bool TX11Keyboard::PeekMessageA(TKeyMessage&, uint32_t, uint32_t, bool)
{
    // No message is ever reported, so msg stays untouched, and the two methods below have nothing
    // to translate or dispatch.
    return false;
}

bool TX11Keyboard::TranslateMessage(const TKeyMessage&)
{
    return false;
}

intptr_t TX11Keyboard::DispatchMessageA(const TKeyMessage&)
{
    return 0;
}

void TX11Keyboard::Pause(uint32_t milliseconds)
{
    // Events still queued would otherwise sit in the client's buffer for the whole pause.
    xcb_flush(conn_);
    if (loop_) {
        loop_->RunBackground(static_cast<int>(milliseconds));
        return;
    }
    // Split because the nanosecond part must stay below one second: 1500 ms becomes 1 s and
    // 500000000 ns.
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

int TX11Keyboard::MessageBoxA(const std::string& text, const std::string& caption)
{
    if (OnBox) OnBox(text, caption);
    // 1 is IDOK on Windows, the answer of a box with only an OK button; it is given at once, with
    // or without a handler.
    return 1;
}
