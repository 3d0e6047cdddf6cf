#pragma once
// The keyboard of an X11 display as the key string interpreter sees it
// (keyboard_platform.h): key events go to the display through the XTest
// extension, each character by the key and modifier keys that make it on
// the server's own keymap and active layout (group), read through
// libxkbcommon (keymap_lookup_linux.h): AltGr levels, dead keys followed by
// what makes the character. A character that the layout lacks goes by a
// spare keycode (one without symbols) bound to it for the moment and given
// back to no symbol a second after its last use; one that nothing can
// type (no spare keycode left) is counted (TakeWithoutKey).
//
// The Windows calls are answered in X terms: the modifiers and Caps Lock
// that the user holds (GetAsyncKeyState, GetKeyState) from the server's
// key map and XKB state, so that the injector releases and gives them
// back as on Windows; virtual keys (Enter, F5, Shift) are the keys of
// their keysyms; VkKeyScanExW gives a character's key where one plain key
// (with at most Shift, or with AltGr) makes it, so key strings such as ^s
// press the layout's s.
//
// Threading: the main thread's; the display connection is this object's.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "keys/keyboard_platform.h"
#include "keys/keymap_lookup_linux.h"
#include "keys/message_boxes.h"
#include "keys/message_pump.h"

class TEventLoop;

// How long a spare keycode stays bound after its last key: the programs
// that read the key fetch the changed keymap first.
inline constexpr uint32_t kSpareKeyGiveBackMs = 1000;

class TX11Keyboard final : public TKeyboardPlatform, public TMessagePump, public TMessageBoxes {
public:
    // Opens the display ($DISPLAY when display is empty); raises Exception
    // when it cannot, or when the server lacks XTest or XKB. loop: where
    // pauses run the background reads and the spare keycodes' give-back
    // timer runs; may be null (then pauses sleep and the keycodes are given
    // back by GiveBackSpareKeys or the destructor).
    explicit TX11Keyboard(TEventLoop* loop, const std::string& display = "");
    ~TX11Keyboard() override;
    TX11Keyboard(const TX11Keyboard&) = delete;
    TX11Keyboard& operator=(const TX11Keyboard&) = delete;

    xcb_connection_t* Connection() const { return conn_; }
    xcb_window_t Root() const { return root_; }

    // The boxes of the interpreter ("Invalid Key Name"): there are no
    // windows, the program logs them.
    std::function<void(const std::string& text, const std::string& caption)> OnBox;
    // The window in front (nullptr: none), for the layout's choice and the
    // delivery's checks; none when unset.
    std::function<void*()> ForegroundWindow;

    // Characters that nothing could type since the last call.
    size_t TakeWithoutKey();
    // Binds the spare keycodes back to no symbol now.
    void GiveBackSpareKeys();
    // Spare keycodes bound now.
    size_t SpareKeysBound() const { return bound_.size(); }

    // --- TKeyboardPlatform ---
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override;
    uint32_t SendInput(const std::vector<TKeyInput>& inputs) override;
    void* GetForegroundWindow() override;
    uint32_t GetWindowThreadProcessId(void* window) override;
    TKeyboardLayout GetKeyboardLayout(uint32_t threadId) override;
    uint32_t MapVirtualKeyExA(uint32_t code, uint32_t mapType, TKeyboardLayout layout) override;
    int16_t VkKeyScanExW(char16_t ch, TKeyboardLayout layout) override;
    int ToUnicodeEx(uint32_t vk, uint32_t scan, const uint8_t (&state)[256], char16_t* buffer, int size,
                    uint32_t flags, TKeyboardLayout layout) override;
    int16_t GetKeyState(int vk) override;
    int16_t GetAsyncKeyState(int vk) override;
    bool CapsLockOffByShift() override { return false; }
    bool GetKeyboardState(uint8_t (&state)[256]) override;
    bool SetKeyboardState(const uint8_t (&state)[256]) override;

    // --- TMessagePump ---
    bool PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove) override;
    bool TranslateMessage(const TKeyMessage& msg) override;
    intptr_t DispatchMessageA(const TKeyMessage& msg) override;
    void Pause(uint32_t milliseconds) override;

    // --- TMessageBoxes ---
    int MessageBoxA(const std::string& text, const std::string& caption) override;

private:
    // Reads the events that came (a new keymap), the keymap when it
    // changed, and the layout and locks now.
    void Refresh();
    const TKeymapLookup& Lookup();
    // The key of a virtual key (0: none).
    xkb_keycode_t KeyOfVirtualKey(uint8_t vk);
    void TypeCharacter(char32_t ch);
    void TypeStrokes(const std::vector<TKeyStroke>& strokes);
    void FakeKey(xkb_keycode_t key, bool down);
    xkb_keycode_t BindSpareKey(char32_t ch);
    void ScheduleGiveBack();
    void Sync();
    bool KeyDown(xkb_keycode_t key);

    TEventLoop* loop_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    int32_t device_ = -1;
    uint8_t xkbEvent_ = 0;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_compose_table* compose_ = nullptr;
    bool keymapChanged_ = true;
    xkb_layout_index_t layout_ = 0;
    bool capsLocked_ = false;
    bool numLocked_ = false;
    std::map<xkb_layout_index_t, std::unique_ptr<TKeymapLookup>> lookups_;
    // Virtual keys given to the layout's keys by VkKeyScanExW.
    std::map<uint8_t, xkb_keycode_t> keyOfVk_;
    std::map<xkb_keycode_t, uint8_t> vkOfKey_;
    // Keys pressed by virtual key events and not released yet.
    std::set<xkb_keycode_t> down_;
    // The spare keycodes bound now, and to what.
    std::map<char32_t, xkb_keycode_t> bound_;
    uint8_t keysymsPerKeycode_ = 0;
    int giveBackTimer_ = 0;
    size_t withoutKey_ = 0;
    char16_t highSurrogate_ = 0;
};
