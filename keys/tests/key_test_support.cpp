/*
 * Builds the key events that the tests expect and turns events into text for comparison. Down and
 * Up both go through one search of a hand-written US key table, which supplies the scan code and
 * the extended flag. Since the table is separate from the code under test, a wrong scan code there
 * shows up as a difference instead of being repeated in the expectation.
 */
#include "keys/tests/key_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct TUsKey {
    // Digits and letters are written as characters in the table because their virtual keys have
    // those values: 'A' is 0x41.
    uint8_t Vk;
    uint8_t Scan;
    // False unless a row says otherwise, so only the navigation keys need a third value.
    bool Extended = false;
};

// The keys of the US keyboard that the tests press: the scan code Windows
// gives each, and whether it is sent as an extended key (the navigation
// block: Page Up to Down, Insert, Delete).
constexpr TUsKey kUsKeys[] = {
    {0x03, 0x46},                                         // VK_CANCEL (Ctrl+Break)
    {0x08, 0x0E},       {0x09, 0x0F},       {0x0C, 0x4C}, // VK_CLEAR (keypad 5)
    {0x0D, 0x1C},       {0x10, 0x2A},       {0x11, 0x1D},       {0x12, 0x38},       {0x14, 0x3A},
    {0x1B, 0x01},       {0x20, 0x39},       {0x21, 0x49, true}, {0x22, 0x51, true}, {0x23, 0x4F, true},
    {0x24, 0x47, true}, {0x25, 0x4B, true}, {0x26, 0x48, true}, {0x27, 0x4D, true}, {0x28, 0x50, true},
    {0x2D, 0x52, true}, {0x2E, 0x53, true}, {'0', 0x0B},        {'1', 0x02},        {'2', 0x03},
    {'3', 0x04},        {'4', 0x05},        {'5', 0x06},        {'6', 0x07},        {'7', 0x08},
    {'8', 0x09},        {'9', 0x0A},        {'A', 0x1E},        {'B', 0x30},        {'C', 0x2E},
    {'D', 0x20},        {'E', 0x12},        {'F', 0x21},        {'G', 0x22},        {'H', 0x23},
    {'I', 0x17},        {'J', 0x24},        {'K', 0x25},        {'L', 0x26},        {'M', 0x32},
    {'N', 0x31},        {'O', 0x18},        {'P', 0x19},        {'Q', 0x10},        {'R', 0x13},
    {'S', 0x1F},        {'T', 0x14},        {'U', 0x16},        {'V', 0x2F},        {'W', 0x11},
    {'X', 0x2D},        {'Y', 0x15},        {'Z', 0x2C},        {0x70, 0x3B},       {0x71, 0x3C},
    {0x72, 0x3D},       {0x73, 0x3E},       {0x74, 0x3F},       {0x75, 0x40},       {0x76, 0x41},
    {0x77, 0x42},       {0x78, 0x43},       {0x79, 0x44},       {0x7A, 0x57},       {0x7B, 0x58},
    {0x7C, 0x64},       {0x7D, 0x65},       {0x7E, 0x66},       {0x7F, 0x67},       {0xBA, 0x27}, // ;
    {0xBB, 0x0D},                                                                                 // =
    {0xBC, 0x33},                                                                                 // ,
    {0xBD, 0x0C},                                                                                 // -
    {0xBE, 0x34},                                                                                 // .
    {0xBF, 0x35},                                                                                 // /
    {0xC0, 0x29},                                                                                 // `
    {0xDB, 0x1A},                                                                                 // [
    {0xDC, 0x2B},                                                                                 // backslash
    {0xDD, 0x1B},                                                                                 // ]
    {0xDE, 0x28},                                                                                 // '
};

// Adds the extended flag to the caller's flags when the row asks for it. For Delete (0x2E) Down
// gives scan code 53 with flags 1, and Up gives 53 with flags 3.
TKeyRecord UsKeyEvent(uint8_t vk, uint32_t flags)
{
    for (const TUsKey& k : kUsKeys)
        if (k.Vk == vk) return KeyEvent(vk, k.Scan, flags | (k.Extended ? kKeyEventExtendedKey : 0));
    // Marks the test as failed without stopping it, so a record still has to be returned; its scan
    // code is 0. A test that needs another key needs a row for it above.
    ADD_FAILURE() << "no US key for virtual key " << int(vk) << " in the test table";
    return KeyEvent(vk, 0, flags);
}

} // namespace

TKeyRecord Down(uint8_t vk)
{
    return UsKeyEvent(vk, 0);
}
TKeyRecord Up(uint8_t vk)
{
    return UsKeyEvent(vk, kKeyEventKeyUp);
}

// Gives each kind of event its own form, with numbers in hexadecimal except for the pause: a
// Delete key-up reads "key(2E,53,3)", a pause of ten milliseconds "pause(10)".
std::string Describe(const TKeyRecord& e)
{
    char buf[48];
    if (e.Kind == TKeyRecord::Key)
        std::snprintf(buf, sizeof buf, "key(%02X,%02X,%X)", e.Vk, e.Scan, e.Flags);
    else if (e.Kind == TKeyRecord::Pause)
        std::snprintf(buf, sizeof buf, "pause(%u)", static_cast<unsigned>(e.Milliseconds));
    else
        std::snprintf(buf, sizeof buf, "char(%04X,%X)", e.Char, e.Flags);
    return buf;
}

// Joins the events in order, so a missing, extra or swapped event changes the string, and a failed
// comparison prints both sequences readably. An empty list gives an empty string.
std::string Describe(const Events& events)
{
    std::string s;
    for (const TKeyRecord& e : events) s += Describe(e) + " ";
    return s;
}
