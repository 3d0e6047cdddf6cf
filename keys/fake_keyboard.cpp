/*
 * Stands in memory for the Windows keyboard calls: an injected event changes the tracked key state
 * and puts a key message into a queue, from which it is peeked, translated into a character
 * message and dispatched. The US tables serve both directions, since a key's character is found by
 * searching the table that gives a character's key. Recording fills the event, trace, box and
 * dispatch lists. With it off, key state and the event count go on, and injected or translated
 * messages are dropped while 64 or more are waiting.
 */
#include "keys/fake_keyboard.h"

#include <cstdio>

namespace {

constexpr uint32_t WmKeyDown = 0x0100;
constexpr uint32_t WmKeyUp = 0x0101;
constexpr uint32_t WmChar = 0x0102;
constexpr uint32_t WmSysKeyDown = 0x0104;
constexpr uint32_t WmSysKeyUp = 0x0105;
constexpr uint32_t WmSysChar = 0x0106;
// The key code under which Windows delivers a character that was injected without a key.
constexpr uint8_t VkPacket = 0xE7;

// Pads with zeros to at least the given digits and never cuts a longer value: Hex(0x1E, 4) gives
// "001E".
std::string Hex(uint32_t value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// The printable character of an unshifted key on the US layout.
uint32_t UsKeyChar(uint8_t vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    switch (vk) {
    case 0x08: return 0x08;
    case 0x09: return 0x09;
    case 0x0D: return 0x0D;
    case 0x1B: return 0x1B;
    case 0x20: return ' ';
    case 0xBA: return ';';
    case 0xBB: return '=';
    case 0xBC: return ',';
    case 0xBD: return '-';
    case 0xBE: return '.';
    case 0xBF: return '/';
    case 0xC0: return '`';
    case 0xDB: return '[';
    case 0xDC: return '\\';
    case 0xDD: return ']';
    case 0xDE: return '\'';
    default: return 0;
    }
}

} // namespace

// The letter rows are runs of consecutive scan codes, so the place in the row gives the code: 'W'
// is 0x10 + 1 = 0x11. Keys can share a code (0x13 and 0x90 both give 0x45), so the table cannot be
// read backwards.
uint8_t UsScanCode(uint8_t vk)
{
    static const char letters[] = "QWERTYUIOP";     // 0x10..0x19
    static const char home[] = "ASDFGHJKL";         // 0x1E..0x26
    static const char bottom[] = "ZXCVBNM";         // 0x2C..0x32
    for (int i = 0; letters[i]; ++i) if (vk == letters[i]) return static_cast<uint8_t>(0x10 + i);
    for (int i = 0; home[i]; ++i) if (vk == home[i]) return static_cast<uint8_t>(0x1E + i);
    for (int i = 0; bottom[i]; ++i) if (vk == bottom[i]) return static_cast<uint8_t>(0x2C + i);
    // This run ends with '9' at 0x0A; '0' comes after it on the keyboard and has its own case
    // below.
    if (vk >= '1' && vk <= '9') return static_cast<uint8_t>(0x02 + (vk - '1'));
    if (vk >= 0x70 && vk <= 0x79) return static_cast<uint8_t>(0x3B + (vk - 0x70)); // F1..F10
    if (vk >= 0x7C && vk <= 0x7F) return static_cast<uint8_t>(0x64 + (vk - 0x7C)); // F13..F16
    switch (vk) {
    case '0': return 0x0B;
    case 0x03: return 0x46; // VK_CANCEL (Ctrl+Break)
    case 0x08: return 0x0E;
    case 0x09: return 0x0F;
    case 0x0C: return 0x4C; // VK_CLEAR (keypad 5)
    case 0x0D: return 0x1C;
    case 0x10: return 0x2A;
    case 0x11: return 0x1D;
    case 0x12: return 0x38;
    case 0x13: return 0x45; // VK_PAUSE
    case 0x14: return 0x3A;
    case 0x1B: return 0x01;
    case 0x20: return 0x39;
    case 0x21: return 0x49;
    case 0x22: return 0x51;
    case 0x23: return 0x4F;
    case 0x24: return 0x47;
    case 0x25: return 0x4B;
    case 0x26: return 0x48;
    case 0x27: return 0x4D;
    case 0x28: return 0x50;
    case 0x2C: return 0x54; // VK_SNAPSHOT
    case 0x2D: return 0x52;
    case 0x2E: return 0x53;
    case 0x2F: return 0x63; // VK_HELP
    case 0x7A: return 0x57;
    case 0x7B: return 0x58;
    case 0x90: return 0x45;
    case 0x91: return 0x46;
    case 0xBA: return 0x27;
    case 0xBB: return 0x0D;
    case 0xBC: return 0x33;
    case 0xBD: return 0x0C;
    case 0xBE: return 0x34;
    case 0xBF: return 0x35;
    case 0xC0: return 0x29;
    case 0xDB: return 0x1A;
    case 0xDC: return 0x2B;
    case 0xDD: return 0x1B;
    case 0xDE: return 0x28;
    default: return 0; // VK_PRINT and others: no key on this keyboard
    }
}

// The low byte of the result is the virtual key, the high byte the shift state (1 Shift, 2 Ctrl, 4
// Alt): 'a' gives 0x0041, 'A' gives 0x0141.
uint16_t UsVkKeyScan(unsigned char ch)
{
    if (ch >= 'a' && ch <= 'z') return static_cast<uint16_t>(ch - 'a' + 'A');
    if (ch >= 'A' && ch <= 'Z') return static_cast<uint16_t>(0x0100 | ch);
    if (ch >= '0' && ch <= '9') return ch;
    // The index is the digit of the key: '%' stands at 5 and gives 0x0135.
    static const char shiftedDigits[] = ")!@#$%^&*("; // Shift with '0'..'9'
    for (int i = 0; i < 10; ++i)
        if (ch == static_cast<unsigned char>(shiftedDigits[i])) return static_cast<uint16_t>(0x0130 + i);
    struct Pair { char Plain, Shifted; uint8_t Vk; };
    static const Pair oem[] = {{';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD},
                               {'.', '>', 0xBE}, {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB},
                               {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE}};
    for (const Pair& p : oem) {
        if (ch == static_cast<unsigned char>(p.Plain)) return p.Vk;
        if (ch == static_cast<unsigned char>(p.Shifted)) return static_cast<uint16_t>(0x0100 | p.Vk);
    }
    switch (ch) {
    case ' ': return 0x0020;
    case 0x00: return 0x0332; // Ctrl+@
    case 0x08: return 0x0008;
    case 0x09: return 0x0009;
    case 0x0A: return 0x020D; // Ctrl+Enter
    case 0x0D: return 0x000D;
    case 0x1B: return 0x001B;
    case 0x1C: return 0x02DC; // Ctrl+backslash
    case 0x1D: return 0x02DD; // Ctrl+]
    case 0x1E: return 0x0336; // Ctrl+^
    case 0x1F: return 0x03BD; // Ctrl+_
    case 0x7F: return 0x0208; // Ctrl+Backspace
    default: break;
    }
    if (ch >= 0x01 && ch <= 0x1A) return static_cast<uint16_t>(0x0240 + ch); // Ctrl+letter
    // As the int16_t of VkKeyScanA this is -1, Windows' answer for a character without a key.
    return 0xFFFF;
}

TFakeKeyboard::TFakeKeyboard() = default;

void TFakeKeyboard::Record(const std::string& line)
{
    if (recording_) trace_.push_back(line);
}

void TFakeKeyboard::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo)
{
    ++eventCount_;
    if (recording_) events_.push_back(KeyEvent(vk, scan, flags));
    if (recording_) Record("key " + Hex(vk, 2) + " " + Hex(scan, 2) + " " + Hex(flags, 1) + (extraInfo ? " extra" : ""));
    const bool up = flags & kKeyEventKeyUp;
    // Follows injected events alone, while keyState_ can also be overwritten by SetKeyboardState.
    down_[vk] = !up;
    // Just the down bit changes. The toggle bit stays as it was, even for a press of a lock key.
    if (up)
        keyState_[vk] &= 0x7F;
    else
        keyState_[vk] |= 0x80;
    // Alt down (or released) without Ctrl makes system key messages.
    const bool sys = (down_[0x12] || vk == 0x12) && !down_[0x11];
    TKeyMessage msg;
    // When Alt itself goes up, down_ no longer has it; the test of vk above still makes that
    // release a system message.
    msg.Message = up ? (sys ? WmSysKeyUp : WmKeyUp) : (sys ? WmSysKeyDown : WmKeyDown);
    msg.WParam = vk;
    // The scan code sits in bits 16 to 23 and the extended flag in bit 24: an extended 0x1D gives
    // 0x011D0000.
    msg.LParam = static_cast<intptr_t>((uint32_t(scan) << 16) | ((flags & kKeyEventExtendedKey) ? 1u << 24 : 0));
    if (recording_ || queue_.size() < 64) queue_.push_back(msg);
}

// The character takes the scan code's place in LParam, where TranslateMessage finds it again:
// 0x20AC travels as 0x20AC0000. No key state changes, so KeysDown does not show it.
void TFakeKeyboard::SendUnicodeInput(uint16_t ch, uint32_t flags)
{
    ++eventCount_;
    if (recording_) events_.push_back(CharEvent(ch, flags));
    if (recording_) Record("char " + Hex(ch, 4) + " " + Hex(flags, 1));
    TKeyMessage msg;
    msg.Message = (flags & kKeyEventKeyUp) ? WmKeyUp : WmKeyDown;
    msg.WParam = VkPacket;
    msg.LParam = static_cast<intptr_t>(uint32_t(ch) << 16);
    if (recording_ || queue_.size() < 64) queue_.push_back(msg);
}

uint16_t TFakeKeyboard::AnsiCharToUnicode(char ch)
{
    // Windows-1252 where it differs from Latin-1 in the printable range.
    static const uint16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // A plain char may be negative, which would miss the range test and the table index.
    const unsigned char c = static_cast<unsigned char>(ch);
    return (c >= 0x80 && c < 0xA0) ? high[c - 0x80] : c;
}

// Type 0 gives the scan code, type 2 the unshifted character with the top bit set for a dead key;
// other types give 0.
uint32_t TFakeKeyboard::MapVirtualKeyA(uint32_t code, uint32_t mapType)
{
    if (code > 0xFF) return 0;
    const uint8_t vk = static_cast<uint8_t>(code);
    if (mapType == 0) return UsScanCode(vk);
    if (mapType == 2) {
        const uint32_t ch = UsKeyChar(vk);
        return deadKeys_.count(vk) ? (ch | 0x80000000u) : ch;
    }
    return 0;
}

int16_t TFakeKeyboard::VkKeyScanA(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    // A key set by the test wins over the US table.
    const auto it = layoutOverride_.find(c);
    return static_cast<int16_t>(it != layoutOverride_.end() ? it->second : UsVkKeyScan(c));
}

int16_t TFakeKeyboard::GetKeyState(int vk)
{
    const uint8_t s = keyState_[vk & 0xFF];
    // Down becomes the sign bit and the toggle bit 0: a key both down and toggled gives 0x8001, a
    // negative value.
    return static_cast<int16_t>(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

bool TFakeKeyboard::GetKeyboardState(uint8_t (&state)[256])
{
    Record("getkeyboardstate");
    for (int i = 0; i < 256; ++i) state[i] = keyState_[i];
    return true;
}

// Replaces the whole table, toggles included, but not down_: a key marked down here is neither
// listed by KeysDown nor used as a modifier by TranslateMessage.
bool TFakeKeyboard::SetKeyboardState(const uint8_t (&state)[256])
{
    Record("setkeyboardstate");
    for (int i = 0; i < 256; ++i) keyState_[i] = state[i];
    return true;
}

bool TFakeKeyboard::PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove)
{
    // The oldest message in the range wins; messages outside it keep their place in the queue.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->Message < first || it->Message > last) continue;
        // Copied before the erase, which destroys the element.
        msg = *it;
        if (remove) queue_.erase(it);
        if (recording_) Record("peek " + Hex(msg.Message, 4));
        return true;
    }
    Record("peek none");
    return false;
}

bool TFakeKeyboard::TranslateMessage(const TKeyMessage& msg)
{
    if (recording_) Record("translate " + Hex(msg.Message, 4));
    if (msg.Message != WmKeyDown && msg.Message != WmSysKeyDown) return false;
    const uint8_t vk = static_cast<uint8_t>(msg.WParam);
    uint32_t ch = 0;
    if (vk == VkPacket) {
        ch = static_cast<uint32_t>(msg.LParam) >> 16;
    } else {
        // The character that this key makes with the shift state now down.
        const uint16_t wanted = static_cast<uint16_t>(((down_[0x10] ? 1 : 0) | (down_[0x11] ? 2 : 0) |
                                                       (down_[0x12] ? 4 : 0)) << 8 | vk);
        // Searches for the character whose key and shift state match: 'A' with Shift down is
        // 0x0141 and finds 'A', without Shift 0x0041 finds 'a'.
        for (int c = 0; c < 0x80; ++c)
            if (UsVkKeyScan(static_cast<unsigned char>(c)) == wanted) { ch = static_cast<uint32_t>(c); break; }
        if (!ch && !(wanted & 0xFF00) && UsKeyChar(vk)) ch = UsKeyChar(vk);
    }
    // A key without a character, such as an arrow, adds nothing to the queue. An injected
    // character is passed on even when it is 0.
    if (!ch && vk != VkPacket) return false;
    // The character message goes to the end of the queue, behind keys already waiting, and keeps
    // the LParam of its key message.
    TKeyMessage charMsg = msg;
    charMsg.Message = msg.Message == WmSysKeyDown ? WmSysChar : WmChar;
    charMsg.WParam = ch;
    if (recording_ || queue_.size() < 64) queue_.push_back(charMsg);
    return true;
}

intptr_t TFakeKeyboard::DispatchMessageA(const TKeyMessage& msg)
{
    if (recording_) Record("dispatch " + Hex(msg.Message, 4));
    if (recording_) dispatched_.push_back(msg);
    return 0;
}

int TFakeKeyboard::MessageBoxA(const std::string& text, const std::string& caption)
{
    if (recording_) boxes_.push_back({text, caption});
    if (recording_) Record("msgbox " + text);
    return 1; // IDOK
}

// Not held to the limit of 64 and not entered in the trace.
void TFakeKeyboard::PostMessage(uint32_t message, uintptr_t wParam)
{
    TKeyMessage msg;
    msg.Message = message;
    msg.WParam = wParam;
    queue_.push_back(msg);
}

std::vector<uint8_t> TFakeKeyboard::KeysDown() const
{
    std::vector<uint8_t> keys;
    for (int vk = 0; vk < 256; ++vk)
        if (down_[vk]) keys.push_back(static_cast<uint8_t>(vk));
    return keys;
}

void TFakeKeyboard::SetToggled(uint8_t vk, bool on)
{
    keyState_[vk] = static_cast<uint8_t>(on ? (keyState_[vk] | 1) : (keyState_[vk] & ~1));
}

// Empties the records and the queue. Key state, layout changes and the recording switch survive,
// so a key left down is still down afterwards.
void TFakeKeyboard::Clear()
{
    events_.clear();
    boxes_.clear();
    trace_.clear();
    queue_.clear();
    dispatched_.clear();
    eventCount_ = 0;
}
