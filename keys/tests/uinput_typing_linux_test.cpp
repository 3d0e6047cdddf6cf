/*
 * Checks typing through uinput by a round trip: TUinputTyping turns text into key events, a pipe
 * carries them to a reader thread, and libxkbcommon reads them back with the same keymap. The text
 * read must match the text sent, less what the layout cannot type, and no lock, modifier or dead
 * key may be left changed. Further tests cover a sink that fails, layouts that do not compile, and
 * the choice of the assumed layout from settings and system configuration.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "keys/session_keymap_linux.h"
#include "keys/uinput_typing_linux.h"

namespace {

// The code of the Windows layout test and the accented characters of
// European desks.
const std::u32string kCode = U"HA112-@#\\[]|~^`{}\"x$*0123456789";
const std::u32string kAccented = U"€£éèàçüöäßµ§";

// The events the typing writes, as read from the other end of a pipe.
std::vector<input_event> TypedEvents(const TUinputTyping& typing, const std::u32string& text, bool capsLock,
                                     TUinputTyped& typed)
{
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::vector<input_event> events;
    // A pipe holds a limited amount, so the events are drained while they are being written; with
    // no reader, a long text could fill the pipe and block Type for good.
    std::thread reader([&] {
        input_event event;
        while (read(fds[0], &event, sizeof event) == static_cast<ssize_t>(sizeof event))
            events.push_back(event);
    });
    TFdKeyEventSink sink(fds[1]);
    typed = typing.Type(sink, text, capsLock);
    // The order matters: closing the write end gives the reader its end of file, join then waits
    // until the last event is stored, and only after that may the read end go.
    close(fds[1]);
    reader.join();
    close(fds[0]);
    return events;
}

// The text a session would get, and the state the events leave behind. After correct typing
// CapsLockOn equals the state at the start and the other three flags are false.
struct TReading {
    std::u32string Text;
    bool CapsLockOn = false;
    bool ModifierLeftDown = false;
    bool AccentWaits = false;
    bool FrameOpen = false;
};

// What the session makes of the events: libxkbcommon's own state machine
// and compose state on the same layout, each key read when it goes down,
// after the frame before it (SYN_REPORT) has been handled.
TReading Read(xkb_keymap* keymap, const std::vector<input_event>& events, bool capsLock)
{
    xkb_state* state = xkb_state_new(keymap);
    // The modifier's index becomes a bit in the mask of locked modifiers, so Caps Lock is on from
    // the start without any key event for it.
    const xkb_mod_mask_t lock = capsLock ? 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CAPS) : 0;
    xkb_state_update_mask(state, 0, 0, lock, 0, 0, 0);
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The locale is fixed, so that the compose sequences do not depend on the environment the test
    // runs in.
    xkb_compose_table* table =
        xkb_compose_table_new_from_locale(context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    xkb_compose_state* compose = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
    TReading reading;
    bool open = false;
    for (const input_event& e : events) {
        if (e.type == EV_SYN && e.code == SYN_REPORT) {
            open = false;
            continue;
        }
        if (e.type != EV_KEY) continue;
        // A SYN_REPORT must come between any two key events, or a press and the modifier it relies
        // on could land in one frame.
        EXPECT_FALSE(open) << "two key events in one frame";
        open = true;
        const xkb_keycode_t key = e.code + kEvdevKeycodeOffset;
        if (e.value == 1) {
            // The symbol is read before the state takes in this press, so a key is seen with the
            // modifiers that were down before it.
            const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, key);
            const uint32_t c = xkb_state_key_get_utf32(state, key);
            // Modifier keys are not accepted by the compose state, so a Shift pressed between a
            // dead key and its letter does not break the sequence. A dead acute followed by e
            // passes through here twice: the first leaves the sequence composing and adds no text,
            // the second completes it and adds é.
            if (xkb_compose_state_feed(compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
                switch (xkb_compose_state_get_status(compose)) {
                case XKB_COMPOSE_COMPOSED:
                    reading.Text +=
                        static_cast<char32_t>(xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(compose)));
                    // Without the reset the status would stay at composed, and AccentWaits below
                    // would be true after a text that ends in an accented letter.
                    xkb_compose_state_reset(compose);
                    break;
                case XKB_COMPOSE_NOTHING:
                    // Keys such as Enter give a control character, but keys without a character
                    // give 0, which must not enter the text.
                    if (c) reading.Text += static_cast<char32_t>(c);
                    break;
                default: break;
                }
            }
            xkb_state_update_key(state, key, XKB_KEY_DOWN);
        } else if (e.value == 0) {
            xkb_state_update_key(state, key, XKB_KEY_UP);
        }
    }
    reading.FrameOpen = open;
    // The call returns a negative number if the keymap has no such modifier, so only a positive
    // result counts as on.
    reading.CapsLockOn = xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
    reading.ModifierLeftDown = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED) != 0;
    reading.AccentWaits = xkb_compose_state_get_status(compose) != XKB_COMPOSE_NOTHING;
    xkb_compose_state_unref(compose);
    xkb_compose_table_unref(table);
    xkb_context_unref(context);
    xkb_state_unref(state);
    return reading;
}

// Makes texts readable in failure messages. A character without a key symbol adds nothing, as the
// buffer starts zeroed.
std::string Utf8(const std::u32string& text)
{
    std::string out;
    for (const char32_t c : text) {
        char buffer[8] = {};
        xkb_keysym_to_utf8(xkb_utf32_to_keysym(c), buffer, sizeof buffer);
        out += buffer;
    }
    return out;
}

} // namespace

// The keys written for the code and the accented characters, read back by
// the session's layout: each layout types the code and its own accented
// characters exactly, with Caps Lock off and on; what it cannot type is
// reported, not replaced.
TEST(UinputTyping, TheLayoutReadsTheEventsAsThePacket)
{
    // The accented characters listed are the least a layout must type. Others that CanType accepts
    // are expected in the text as well, so a row need not be complete: the French row lists all of
    // kAccented but ß.
    struct Case {
        const char* layout;
        const char* variant;
        std::u32string accented; // those the layout types
    };
    const Case cases[] = {
        {"us", "", U""},          {"fr", "", U"€£éèàçüöäµ§"},    {"de", "", U"€éèàüöäßµ§"},
        {"gb", "", U"£€éèàçüöä"}, {"us", "intl", U"€éèàçüöäßµ"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto keymap = TSessionKeymap::Compile({"", c.layout, c.variant, ""}, error);
        ASSERT_TRUE(keymap) << error;
        const TUinputTyping typing(keymap->Lookup());
        std::u32string packet = kCode + kAccented;
        // The code is expected whole without asking CanType, so a layout that cannot type one of
        // its characters fails the test instead of shortening the expected text.
        std::u32string expected = kCode, missing;
        for (const char32_t ch : kAccented) {
            if (typing.CanType(ch))
                expected += ch;
            else
                missing += ch;
        }
        for (const char32_t ch : c.accented)
            EXPECT_TRUE(typing.CanType(ch)) << keymap->Name() << ": " << Utf8(std::u32string(1, ch));
        for (const bool capsLock : {false, true}) {
            const std::string label = keymap->Name() + (capsLock ? ", Caps Lock on" : "");
            TUinputTyped typed;
            const auto events = TypedEvents(typing, packet, capsLock, typed);
            EXPECT_FALSE(typed.SinkFailed) << label;
            // Characters that cannot be typed count as done too, so Done reaches the end of the
            // packet even when Missing is not empty.
            EXPECT_EQ(typed.Done, packet.size()) << label;
            EXPECT_EQ(Utf8(typed.Missing), Utf8(missing)) << label;
            const TReading reading = Read(keymap->Keymap(), events, capsLock);
            EXPECT_EQ(Utf8(reading.Text), Utf8(expected)) << label;
            EXPECT_EQ(reading.CapsLockOn, capsLock) << label;
            EXPECT_FALSE(reading.ModifierLeftDown) << label;
            EXPECT_FALSE(reading.AccentWaits) << label;
            EXPECT_FALSE(reading.FrameOpen) << label;
        }
    }
}

TEST(UinputTyping, AClosedSinkStopsAtTheCharacterToTypeAgain)
{
    std::string error;
    const auto keymap = TSessionKeymap::Compile({"", "us", "", ""}, error);
    ASSERT_TRUE(keymap) << error;
    const TUinputTyping typing(keymap->Lookup());
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    close(fds[0]);
    // Writing to a pipe without a reader raises SIGPIPE, which would end the test program; once
    // ignored, the write fails with an error that the sink can report.
    signal(SIGPIPE, SIG_IGN);
    TFdKeyEventSink sink(fds[1]);
    const TUinputTyped typed = typing.Type(sink, U"ab", false, 1);
    close(fds[1]);
    EXPECT_TRUE(typed.SinkFailed);
    // Index 1 is 'b', the character whose events did not get out and with which typing can resume.
    EXPECT_EQ(typed.Done, 1u);
}

TEST(SessionKeymap, AnUnknownLayoutIsToldAndNotCompiled)
{
    std::string error;
    EXPECT_FALSE(TSessionKeymap::Compile({"", "xx-no-such", "", ""}, error));
    EXPECT_NE(error.find("xx-no-such"), std::string::npos) << error;
    EXPECT_FALSE(TSessionKeymap::Compile({"", "fr", "no-such-variant", ""}, error));
    EXPECT_NE(error.find("fr (no-such-variant)"), std::string::npos) << error;
}

TEST(SessionKeymap, TheAssumedLayoutIsTheSettingsElseTheSystemsElseUs)
{
    struct Case {
        const char* layout;
        const char* variant;
        const char* system;
        TKeyboardConfiguration expected;
    };
    // A layout in the settings wins over the system's, and a variant counts only together with a
    // layout. Of the system's lists the first entry is taken: "fr,us" with "oss," gives fr and
    // oss. A quote left open still yields its text, and lines that assign nothing are passed over.
    const Case cases[] = {
        {"fr", "", "XKBLAYOUT=\"de\"\n", {"", "fr", "", ""}},
        {"us", "intl", "", {"", "us", "intl", ""}},
        {"",
         "ignored without a layout",
         "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr,us\"\nXKBVARIANT=\"oss,\"\n"
         "XKBOPTIONS=\"compose:ralt\"\nBACKSPACE=\"guess\"\n",
         {"pc105", "fr", "oss", "compose:ralt"}},
        {"", "", "XKBLAYOUT=de # the desk\nXKBVARIANT=''\n", {"", "de", "", ""}},
        {"", "", "", {"", "us", "", ""}},
        {"", "", "garbage without assignments\n=\nXKBLAYOUT\n", {"", "us", "", ""}},
        {"", "", "XKBLAYOUT=\"unterminated\n", {"", "unterminated", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssumedLayout(c.layout, c.variant, c.system), c.expected) << c.system;
}
