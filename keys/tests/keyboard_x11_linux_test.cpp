#include <gtest/gtest.h>

#include <xcb/xtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "keys/keyboard_x11_linux.h"
#include "keys/sendkeys.h"
#include "keys/typing_platform.h"
#include "tools/testsupport/x11_receiver_linux.h"

namespace {

// The code of the Windows layout test and the accented characters of
// European desks, some of which each layout lacks.
const std::string kCode = "HA112-@#\\[]|~^`{}\"x$*0123456789";
const std::u16string kCode16(kCode.begin(), kCode.end());
const std::string kAccented = "€£éèàçüöäßµ§";
const std::u16string kAccented16 = u"€£éèàçüöäßµ§";

void SetLayout(const std::string& layout)
{
    const std::string command = "setxkbmap -layout " + layout;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The test's own hand on the keyboard: keys pressed and let go through
// XTest on a connection of its own.
class THand {
public:
    THand() : conn_(xcb_connect(nullptr, nullptr)) {}
    ~THand() { xcb_disconnect(conn_); }
    void Key(xcb_keycode_t key, bool down)
    {
        xcb_test_fake_input(conn_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }
    // The keys down now, as the server has them.
    std::vector<int> KeysDown()
    {
        std::vector<int> down;
        xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(conn_, xcb_query_keymap(conn_), nullptr);
        for (int key = 0; reply && key < 256; ++key)
            if (reply->keys[key / 8] & (1u << (key % 8))) down.push_back(key);
        free(reply);
        return down;
    }
    // Every keycode's symbols.
    std::vector<xcb_keysym_t> Mapping()
    {
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, count), nullptr);
        std::vector<xcb_keysym_t> syms;
        if (reply) {
            const xcb_keysym_t* s = xcb_get_keyboard_mapping_keysyms(reply);
            syms.assign(s, s + xcb_get_keyboard_mapping_keysyms_length(reply));
        }
        free(reply);
        return syms;
    }

private:
    xcb_connection_t* conn_;
};

constexpr xcb_keycode_t kLeftShift = 50; // evdev's LFSH
constexpr xcb_keycode_t kCapsLock = 66;  // evdev's CAPS

void Type(TX11Keyboard& keyboard, const std::u16string& text)
{
    const TTypingPlatform platform(keyboard);
    TypeLiteralText(platform, text, true);
    SendKeys(platform, u"{enter}", true);
}

} // namespace

class KeyboardX11 : public testing::TestWithParam<const char*> {};

TEST_P(KeyboardX11, CodeArrivesAsSentWithCapsLockOnAndWithShiftHeld)
{
    SetLayout(GetParam());
    TX11Receiver receiver;
    ASSERT_TRUE(receiver.Ok());
    TX11Keyboard keyboard(nullptr);
    THand hand;

    Type(keyboard, kCode16);
    EXPECT_EQ(receiver.WaitForText(kCode + "\n"), kCode + "\n");
    EXPECT_TRUE(hand.KeysDown().empty());

    // Caps Lock on: the text as sent, and Caps Lock still on after it.
    receiver.Clear();
    hand.Key(kCapsLock, true);
    hand.Key(kCapsLock, false);
    ASSERT_EQ(keyboard.GetKeyState(0x14) & 1, 1);
    Type(keyboard, u"AB12cd");
    EXPECT_EQ(receiver.WaitForText("AB12cd\n"), "AB12cd\n");
    EXPECT_EQ(keyboard.GetKeyState(0x14) & 1, 1);
    hand.Key(kCapsLock, true);
    hand.Key(kCapsLock, false);

    // Shift held by the user: the text as sent, Shift down after it.
    receiver.Clear();
    hand.Key(kLeftShift, true);
    Type(keyboard, u"ab12");
    EXPECT_EQ(receiver.WaitForText("ab12\n"), "ab12\n");
    EXPECT_EQ(hand.KeysDown(), std::vector<int>{kLeftShift});
    hand.Key(kLeftShift, false);
    EXPECT_TRUE(hand.KeysDown().empty());
}

TEST_P(KeyboardX11, AccentedCharactersArriveAndTheKeymapIsGivenBack)
{
    SetLayout(GetParam());
    TX11Receiver receiver;
    ASSERT_TRUE(receiver.Ok());
    THand hand;
    const std::vector<xcb_keysym_t> before = hand.Mapping();
    TX11Keyboard keyboard(nullptr);
    // Characters of no layout here go through spare keycodes.
    Type(keyboard, kAccented16 + u"Жあ");
    EXPECT_EQ(receiver.WaitForText(kAccented + "Жあ\n"), kAccented + "Жあ\n");
    EXPECT_GE(keyboard.SpareKeysBound(), 2u);
    EXPECT_EQ(keyboard.TakeWithoutKey(), 0u);
    keyboard.GiveBackSpareKeys();
    EXPECT_EQ(hand.Mapping(), before);
    EXPECT_TRUE(hand.KeysDown().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardX11, testing::Values("us", "fr", "de", "gb"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(KeyboardX11Strings, KeyStringsPressTheLayoutsKeys)
{
    SetLayout("de");
    TX11Receiver receiver;
    ASSERT_TRUE(receiver.Ok());
    TX11Keyboard keyboard(nullptr);
    const TTypingPlatform platform(keyboard);
    // z is where y is on a US desk; + types Shift with the next key.
    SendKeys(platform, u"zy+ab{TAB}{{}@{enter}", true);
    EXPECT_EQ(receiver.WaitForText("zyAb\t{@\n"), "zyAb\t{@\n");
}

TEST(KeyboardX11Strings, NoDisplayIsToldClearly)
{
    try {
        TX11Keyboard keyboard(nullptr, ":9999");
        FAIL() << "opened :9999";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Cannot open the X display :9999");
    }
}
