#pragma once
// Expected-event shorthands for the key tests: key-down and key-up events
// of a virtual key with its US scan code and the extended flag where the
// key is an extended one, as Windows sends them.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tools/testsupport/keys/fake_keyboard.h"
#include "keys/tests/ansi_text.h"

using Events = std::vector<TKeyRecord>;

// Key-down and key-up of a key of the US keyboard; the scan code and the
// extended flag come from the table written out in key_test_support.cpp,
// not from the fake's layout or the product's extended-key set. A key
// missing from that table fails the test.
TKeyRecord Down(uint8_t vk);
TKeyRecord Up(uint8_t vk);

// Concatenates event lists: Seq({Down(0x10)}, Stroke('A'), ...).
inline Events Seq(std::initializer_list<Events> parts)
{
    Events all;
    for (const Events& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
inline Events Stroke(uint8_t vk, int times = 1)
{
    Events e;
    for (int i = 0; i < times; ++i) {
        e.push_back(Down(vk));
        e.push_back(Up(vk));
    }
    return e;
}
inline Events Shifted(uint8_t vk)
{
    return {Down(0x10), Down(vk), Up(vk), Up(0x10)};
}
inline Events Chars(uint16_t ch)
{
    return {CharEvent(ch, 0), CharEvent(ch, kKeyEventKeyUp)};
}

std::string Describe(const TKeyRecord& e);
std::string Describe(const Events& events);
