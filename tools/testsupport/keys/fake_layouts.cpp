// The fake keyboard's layouts: their tables, built once, and the
// conversions of Windows-1252 that they are indexed by.

#include <initializer_list>

#include "tools/testsupport/keys/fake_keyboard_detail.h"
#include "tools/testsupport/keys/fake_layouts.h"

using namespace fake_keyboard_detail;

namespace {

// The printable character of an unshifted key on the US layout.
uint32_t UsKeyChar(uint8_t vk)
{
    // Virtual keys of digits and letters equal their ASCII codes. A letter key answers with its
    // capital even unshifted, as MapVirtualKey does, so 0x41 gives 'A', not 'a'.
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
    // Zero means that the key makes no character; ToUnicodeEx relies on it to report nothing.
    default: return 0;
    }
}

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F).
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

namespace fake_keyboard_detail {

std::u16string Compose(uint16_t accent, uint16_t ch)
{
    // Each Composed string runs parallel to vowels below, so the two orders must match: '^' with
    // 'e' is index 1 and gives U+00EA.
    static const struct {
        uint16_t Accent;
        const char16_t* Composed; // for a e i o u A E I O U
    } accents[] = {
        {'^', u"\u00E2\u00EA\u00EE\u00F4\u00FB\u00C2\u00CA\u00CE\u00D4\u00DB"},
        {0xB4, u"\u00E1\u00E9\u00ED\u00F3\u00FA\u00C1\u00C9\u00CD\u00D3\u00DA"},
        {'`', u"\u00E0\u00E8\u00EC\u00F2\u00F9\u00C0\u00C8\u00CC\u00D2\u00D9"},
        {'\'', u"\u00E1\u00E9\u00ED\u00F3\u00FA\u00C1\u00C9\u00CD\u00D3\u00DA"},
        {'"', u"\u00E4\u00EB\u00EF\u00F6\u00FC\u00C4\u00CB\u00CF\u00D6\u00DC"},
        {0xA8, u"\u00E4\u00EB\u00EF\u00F6\u00FC\u00C4\u00CB\u00CF\u00D6\u00DC"},
        {'~', u"\u00E3\0\0\u00F5\0\u00C3\0\0\u00D5\0"},
    };
    static const char16_t vowels[] = u"aeiouAEIOU";
    // Must come before the search and the final return, which would otherwise give the accent
    // followed by a blank.
    if (ch == ' ') return std::u16string(1, static_cast<char16_t>(accent));
    for (const auto& a : accents) {
        if (a.Accent != accent) continue;
        // Both strings are read by index, never by length, so the zeros in the tilde row are
        // harmless gaps. '~' with 'a' gives U+00E3, while '~' with 'e' meets a zero and falls
        // through to "~e".
        for (int i = 0; i < 10; ++i)
            if (vowels[i] == ch && a.Composed[i]) return std::u16string(1, a.Composed[i]);
    }
    // Also reached by an accent that has no row: nothing typed is lost, both characters come out.
    return {static_cast<char16_t>(accent), static_cast<char16_t>(ch)};
}

uint16_t Cp1252ToUnicode(unsigned char c)
{
    // Byte 0x80 gives U+20AC. The five bytes that have no printable character (0x81, 0x8D, 0x8F,
    // 0x90, 0x9D) give the control character of the same number, so every byte survives the way
    // through Cp1252ByteOf and back.
    return (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : c;
}

// The byte of a character in Windows-1252; -1 for none.
int Cp1252ByteOf(char16_t ch)
{
    // Characters from 0x80 to 0x9F must not pass here, since those bytes mean something else:
    // U+0085 has no entry in the table and ends as -1, while U+2026 is found at index 5 and gives
    // 0x85.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == ch) return 0x80 + i;
    return -1;
}

} // namespace fake_keyboard_detail

// Letters are found by their place in a row of the keyboard, whose scan codes run on from left to
// right; digits, function keys and the keypad go by range or table, and the switch takes the rest.
// The other layouts start from these codes and replace those of the keys that move.
uint8_t UsScanCode(uint8_t vk)
{
    static const char letters[] = "QWERTYUIOP"; // 0x10..0x19
    static const char home[] = "ASDFGHJKL";     // 0x1E..0x26
    static const char bottom[] = "ZXCVBNM";     // 0x2C..0x32
    // 'E' is index 2 of the top row, so 0x12; in the same way 'D' gives 0x20 and 'V' gives 0x2F in
    // the rows below.
    for (int i = 0; letters[i]; ++i)
        if (vk == letters[i]) return static_cast<uint8_t>(0x10 + i);
    for (int i = 0; home[i]; ++i)
        if (vk == home[i]) return static_cast<uint8_t>(0x1E + i);
    for (int i = 0; bottom[i]; ++i)
        if (vk == bottom[i]) return static_cast<uint8_t>(0x2C + i);
    // '0' is left to the switch because its key comes after '9', at 0x0B, not before '1'.
    if (vk >= '1' && vk <= '9') return static_cast<uint8_t>(0x02 + (vk - '1'));
    // F11 and F12 are in the switch: their codes, 0x57 and 0x58, do not follow on from F10's 0x44.
    if (vk >= 0x70 && vk <= 0x79) return static_cast<uint8_t>(0x3B + (vk - 0x70)); // F1..F10
    if (vk >= 0x7C && vk <= 0x7F) return static_cast<uint8_t>(0x64 + (vk - 0x7C)); // F13..F16
    if (vk >= 0x60 && vk <= 0x69) {                                                // the keypad's digits
        // Indexed by the digit. The keypad's scan codes run from 7, 8, 9 at the top down to 0, so
        // no simple sum gives them: digit 7 has 0x47 and digit 1 has 0x4F.
        constexpr uint8_t kKeypad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        return kKeypad[vk - 0x60];
    }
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
    // The navigation keys share their scan codes with the keypad: 0x49 here is also that of keypad
    // 9. Only the extended-key flag, which is not part of this result, tells them apart.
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
    case 0x15: return 0x70; // VK_KANA
    case 0x5B: return 0x5B; // the Windows keys
    case 0x5C: return 0x5C;
    case 0xA0: return 0x2A; // the sided modifiers
    case 0xA1: return 0x36;
    // Both Ctrl keys have one scan code, as do both Alt keys, and differ by the extended-key flag;
    // the two Shift keys have codes of their own.
    case 0xA2: return 0x1D;
    case 0xA3: return 0x1D;
    case 0xA4: return 0x38;
    case 0xA5: return 0x38;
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

// The result has the form of VkKeyScan: the virtual key in the low byte, and above it 1 for Shift,
// 2 for Ctrl and 4 for Alt, added up. 'a' gives 0x0041, 'A' gives 0x0141, and 0xFFFF means no key.
uint16_t UsVkKeyScan(unsigned char ch)
{
    if (ch >= 'a' && ch <= 'z') return static_cast<uint16_t>(ch - 'a' + 'A');
    if (ch >= 'A' && ch <= 'Z') return static_cast<uint16_t>(0x0100 | ch);
    if (ch >= '0' && ch <= '9') return ch;
    // The index is the digit whose key makes the character: '@' is at 2 and gives 0x0132, Shift
    // with the 2 key.
    static const char shiftedDigits[] = ")!@#$%^&*("; // Shift with '0'..'9'
    for (int i = 0; i < 10; ++i)
        if (ch == static_cast<unsigned char>(shiftedDigits[i])) return static_cast<uint16_t>(0x0130 + i);
    struct Pair {
        char Plain, Shifted;
        uint8_t Vk;
    };
    static const Pair oem[] = {{';', ':', 0xBA},  {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD},
                               {'.', '>', 0xBE},  {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB},
                               {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE}};
    // Each punctuation key is tried for both of its characters: ';' gives 0x00BA and ':' gives
    // 0x01BA.
    for (const Pair& p : oem) {
        if (ch == static_cast<unsigned char>(p.Plain)) return p.Vk;
        if (ch == static_cast<unsigned char>(p.Shifted)) return static_cast<uint16_t>(0x0100 | p.Vk);
    }
    // Must come before the Ctrl+letter rule below, as some of these codes lie in its range:
    // without its case, Tab (0x09) would come out as 0x0249, Ctrl+I, instead of the Tab key.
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
    // The letter's number is the character code: 0x03 gives 0x0243, Ctrl+C.
    if (ch >= 0x01 && ch <= 0x1A) return static_cast<uint16_t>(0x0240 + ch); // Ctrl+letter
    // Every byte from 0x80 up ends here too, as the plain US layout has no key for any of them.
    return 0xFFFF;
}

namespace {

// Turns KeyOfChar round, from key code to character. It reads the table as it stands, so it has to
// run after the last change to KeyOfChar; FindLayoutTable sees to that.
void IndexCharsByKey(TFakeLayoutTable& t)
{
    for (int16_t& c : t.CharOfKey) c = -1;
    // Going down from 255 lets the lowest character be written last and win, which agrees with the
    // upward search in ToUnicodeEx. The bound drops 0xFFFF, which would index far outside the
    // array.
    for (int c = 255; c >= 0; --c)
        if (t.KeyOfChar[c] < 0x800) t.CharOfKey[t.KeyOfChar[c]] = static_cast<int16_t>(c);
}

TFakeLayoutTable MakeUsTable()
{
    // Starts all zero, so no character is dead and no key follows Caps Lock until set. CharOfKey
    // stays zero here and is not usable before IndexCharsByKey.
    TFakeLayoutTable t{};
    for (int c = 0; c < 256; ++c) t.KeyOfChar[c] = UsVkKeyScan(static_cast<unsigned char>(c));
    for (int vk = 0; vk < 256; ++vk) {
        t.ScanOfVk[vk] = UsScanCode(static_cast<uint8_t>(vk));
        t.CharOfVk[vk] = UsKeyChar(static_cast<uint8_t>(vk));
    }
    // Only letters follow Caps Lock on this layout; digits and punctuation need Shift.
    for (int vk = 'A'; vk <= 'Z'; ++vk) t.CapsKey[vk] = true;
    return t;
}

// German (Germany), QWERTZ: the letters, digits and most control
// characters sit where the US layout has them, apart from these.
TFakeLayoutTable MakeGermanTable()
{
    TFakeLayoutTable t = MakeUsTable();
    // Y and Z change places; the virtual keys stay with their letters.
    t.ScanOfVk[0x59] = 0x2C; // Y
    // 0x15 is the place of Y on the US keyboard. KeyOfChar needs no change for the swap, since 'z'
    // still asks for virtual key 0x5A.
    t.ScanOfVk[0x5A] = 0x15; // Z
    // Every character of the US punctuation keys moves; the control
    // characters that Ctrl made with them have no key here.
    for (int c = 0; c < 256; ++c) {
        const uint8_t vk = static_cast<uint8_t>(t.KeyOfChar[c]);
        const bool letterOrDigit = (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z');
        // The test looks at the virtual key alone, so Ctrl+letter codes stay: 0x0243 has 'C' in
        // its low byte. The 0x30 bound spares the blank, Enter, Tab, Escape and Backspace, while
        // 0x02DC (Ctrl+backslash) goes.
        if (t.KeyOfChar[c] != 0xFFFF && !letterOrDigit && vk >= 0x30) t.KeyOfChar[c] = 0xFFFF;
    }
    // These characters sit on digit keys, so the loop above has spared them. They must be cleared
    // before the German keys are placed, or the new '!' and '%' would be wiped out again.
    for (int d = 0; d <= 9; ++d) t.KeyOfChar[static_cast<unsigned char>(")!@#$%^&*("[d])] = 0xFFFF;
    t.KeyOfChar[0x00] = 0xFFFF;
    struct Key {
        unsigned char Char;
        uint16_t Code; // shift state and virtual key
    };
    // High byte 6 is Ctrl (2) plus Alt (4), which is what AltGr gives: '@' at 0x0651 is AltGr+Q,
    // and byte 0x80, the euro sign, is AltGr+E.
    static const Key keys[] = {
        // Shift with the digits.
        {'!', 0x0131},
        {'"', 0x0132},
        {0xA7, 0x0133},
        {'$', 0x0134},
        {'%', 0x0135},
        {'&', 0x0136},
        {'/', 0x0137},
        {'(', 0x0138},
        {')', 0x0139},
        {'=', 0x0130},
        // AltGr (Ctrl+Alt).
        {'@', 0x0651},
        {0x80, 0x0645},
        {0xB5, 0x064D},
        {0xB2, 0x0632},
        {0xB3, 0x0633},
        {'{', 0x0637},
        {'[', 0x0638},
        {']', 0x0639},
        {'}', 0x0630},
        {'\\', 0x06DB},
        {'~', 0x06BB},
        {'|', 0x06E2},
        // The keys right of the digits and of the letters.
        {0xDF, 0x00DB},
        {'?', 0x01DB},
        {'^', 0x00DC},
        {0xB0, 0x01DC},
        {0xB4, 0x00DD},
        {'`', 0x01DD},
        {0xFC, 0x00BA},
        {0xDC, 0x01BA},
        {'+', 0x00BB},
        {'*', 0x01BB},
        {0xF6, 0x00C0},
        {0xD6, 0x01C0},
        {0xE4, 0x00DE},
        {0xC4, 0x01DE},
        {'#', 0x00BF},
        {'\'', 0x01BF},
        {'<', 0x00E2},
        {'>', 0x01E2},
        {',', 0x00BC},
        {';', 0x01BC},
        {'.', 0x00BE},
        {':', 0x01BE},
        {'-', 0x00BD},
        {'_', 0x01BD},
    };
    for (const Key& k : keys) t.KeyOfChar[k.Char] = k.Code;
    struct Oem {
        uint8_t Vk;
        uint8_t Scan;
        uint32_t Char; // unshifted, with the dead-key bit
    };
    // The virtual keys are the US ones, but many sit elsewhere and make other characters: 0xBA has
    // scan 0x27 and ';' on the US layout, here 0x1A and byte 0xFC.
    static const Oem oem[] = {
        {0xDC, 0x29, kDeadKeyBit | '^'},
        {0xDB, 0x0C, 0xDF},
        {0xDD, 0x0D, kDeadKeyBit | 0xB4},
        {0xBA, 0x1A, 0xFC},
        {0xBB, 0x1B, '+'},
        {0xC0, 0x27, 0xF6},
        {0xDE, 0x28, 0xE4},
        {0xBF, 0x2B, '#'},
        {0xE2, 0x56, '<'},
        {0xBC, 0x33, ','},
        {0xBE, 0x34, '.'},
        {0xBD, 0x35, '-'},
    };
    // Keys not listed keep what MakeUsTable gave them.
    for (const Oem& o : oem) {
        t.ScanOfVk[o.Vk] = o.Scan;
        t.CharOfVk[o.Vk] = o.Char;
    }
    // Shift+^ makes a degree sign, Shift+acute a grave accent (dead).
    t.DeadChar[static_cast<unsigned char>('^')] = true;
    t.DeadChar[0xB4] = true;
    // CharOfVk describes only the unshifted key, so a dead character made with Shift can be marked
    // only here. It works the other way too: 0xDC carries the dead-key bit for '^', yet its
    // shifted 0xB0 is not marked and comes out at once.
    t.DeadChar[static_cast<unsigned char>('`')] = true;
    for (const uint8_t vk : {0xBA, 0xC0, 0xDE}) t.CapsKey[vk] = true; // the umlauts
    return t;
}

// US-International: the US keys, with the apostrophe, the quote, the grave
// accent, the tilde and Shift+6's circumflex as dead keys.
TFakeLayoutTable MakeUsInternationalTable()
{
    TFakeLayoutTable t = MakeUsTable();
    // The bit is added to the character, not put in its place: the apostrophe key becomes
    // 0x80000027.
    t.CharOfVk[0xDE] |= kDeadKeyBit;
    t.CharOfVk[0xC0] |= kDeadKeyBit;
    // The circumflex is Shift+6, so it is marked here only; the 6 key itself gets no dead-key bit,
    // because '6' is typed at once.
    for (const unsigned char c : {'\'', '"', '`', '~', '^'}) t.DeadChar[c] = true;
    return t;
}

// The table's characters other than the letters, the blank and the
// control keys are cleared, to be placed anew.
void ClearUsPunctuation(TFakeLayoutTable& t)
{
    for (int c = 0; c < 256; ++c) {
        const uint8_t vk = static_cast<uint8_t>(t.KeyOfChar[c]);
        // Unlike the German table's loop, this one clears the digits and their shifted characters
        // as well, so a layout that calls it must place '0' to '9' again. Ctrl+letter codes and
        // the keys below 0x30 stay.
        if (t.KeyOfChar[c] != 0xFFFF && !(vk >= 'A' && vk <= 'Z') && vk >= 0x30) t.KeyOfChar[c] = 0xFFFF;
    }
    t.KeyOfChar[0x00] = 0xFFFF;
}

struct TFakeKey {
    unsigned char Char;
    uint16_t Code; // shift state and virtual key
};
struct TFakeOem {
    uint8_t Vk;
    uint8_t Scan;
    uint32_t Char; // unshifted, with the dead-key bit
};

void PlaceKeys(TFakeLayoutTable& t, std::initializer_list<TFakeKey> keys, std::initializer_list<TFakeOem> oem)
{
    // Overwrites only what is listed, so it belongs after ClearUsPunctuation. Dead characters and
    // Caps Lock keys are not set here; each layout marks its own afterwards.
    for (const TFakeKey& k : keys) t.KeyOfChar[k.Char] = k.Code;
    for (const TFakeOem& o : oem) {
        t.ScanOfVk[o.Vk] = o.Scan;
        t.CharOfVk[o.Vk] = o.Char;
    }
}

// French (France), AZERTY: A and Q, Z and W change places, M sits right of
// L; the digits need Shift, and Caps Lock gives them too.
TFakeLayoutTable MakeFrenchTable()
{
    TFakeLayoutTable t = MakeUsTable();
    ClearUsPunctuation(t);
    // Only the place changes: 0x10 is where the US keyboard has Q. The virtual key stays 'A', so
    // 'a' still maps to 0x0041, but with another scan code.
    t.ScanOfVk[uint8_t('A')] = 0x10;
    t.ScanOfVk[uint8_t('Q')] = 0x1E;
    t.ScanOfVk[uint8_t('Z')] = 0x11;
    t.ScanOfVk[uint8_t('W')] = 0x2C;
    t.ScanOfVk[uint8_t('M')] = 0x27;
    static const char plainDigits[] = "\xE0&\xE9\"'(-\xE8_\xE7"; // on '0' to '9'
    for (int d = 0; d <= 9; ++d) {
        // The cast matters where char is signed: a byte such as 0xE0 would otherwise be a negative
        // index.
        const auto plain = static_cast<unsigned char>(plainDigits[d]);
        // For d = 1, '&' gets 0x0031 and '1' gets 0x0131: the digit is the shifted character here.
        // CharOfVk of the key becomes '&' as well, so MapVirtualKeyExA reports the unshifted
        // character and not the digit.
        t.KeyOfChar[plain] = static_cast<uint16_t>('0' + d);
        t.KeyOfChar['0' + d] = static_cast<uint16_t>(0x0100 | ('0' + d));
        t.CharOfVk['0' + d] = plain;
        t.CapsKey['0' + d] = true;
    }
    PlaceKeys(t,
              {
                  {')', 0x00DB},
                  {0xB0, 0x01DB},
                  {'=', 0x00BB},
                  {'+', 0x01BB},
                  {'^', 0x00DD},
                  {0xA8, 0x01DD},
                  {'$', 0x00BA},
                  {0xA3, 0x01BA},
                  {0xF9, 0x00C0},
                  {'%', 0x01C0},
                  {'*', 0x00DC},
                  {0xB5, 0x01DC},
                  {',', 0x00BC},
                  {'?', 0x01BC},
                  {';', 0x00BE},
                  {'.', 0x01BE},
                  {':', 0x00BF},
                  {'/', 0x01BF},
                  {'!', 0x00DF},
                  {0xA7, 0x01DF},
                  {0xB2, 0x00DE},
                  {'<', 0x00E2},
                  {'>', 0x01E2},
                  // AltGr (Ctrl+Alt).
                  {'~', 0x0632},
                  {'#', 0x0633},
                  {'{', 0x0634},
                  {'[', 0x0635},
                  {'|', 0x0636},
                  {'`', 0x0637},
                  {'\\', 0x0638},
                  {'@', 0x0630},
                  {']', 0x06DB},
                  {'}', 0x06BB},
                  {0x80, 0x0645},
              },
              {
                  {0xDB, 0x0C, ')'},
                  {0xBB, 0x0D, '='},
                  {0xDD, 0x1A, kDeadKeyBit | '^'},
                  {0xBA, 0x1B, '$'},
                  {0xC0, 0x28, 0xF9},
                  {0xDC, 0x2B, '*'},
                  {0xBC, 0x32, ','},
                  {0xBE, 0x33, ';'},
                  {0xBF, 0x34, ':'},
                  {0xDF, 0x35, '!'},
                  {0xDE, 0x29, 0xB2},
                  {0xE2, 0x56, '<'},
              });
    // The tilde and the grave accent are AltGr characters on the 2 and 7 keys, and the diaeresis
    // is shifted, so none of them shows in MapVirtualKeyExA; of the four only '^' has the dead-key
    // bit in CharOfVk too.
    for (const int c : {int('^'), 0xA8, int('~'), int('`')}) t.DeadChar[c] = true;
    t.CapsKey[0xC0] = true; // ù and %
    return t;
}

// Portuguese (Brazil), ABNT2: Shift+6 is a dead diaeresis; the acute and
// grave accents, the tilde and the circumflex are dead keys of their own.
TFakeLayoutTable MakeBrazilianTable()
{
    TFakeLayoutTable t = MakeUsTable();
    ClearUsPunctuation(t);
    // ClearUsPunctuation has taken the digits away; they return to their own keys unshifted,
    // unlike on the French layout.
    for (int d = 0; d <= 9; ++d) t.KeyOfChar['0' + d] = static_cast<uint16_t>('0' + d);
    // Differs from the US row only at index 6, where byte 0xA8 takes the place of '^' and so gets
    // 0x0136. The circumflex is placed below, on Shift with 0xDE.
    static const char shiftedDigits[] = ")!@#$%\xA8&*("; // Shift with '0' to '9'
    for (int d = 0; d <= 9; ++d)
        t.KeyOfChar[static_cast<unsigned char>(shiftedDigits[d])] = static_cast<uint16_t>(0x0130 + d);
    // 0xC1 is a key that the US table does not know at all, with scan code and character both 0
    // there, so '/' and '?' would have no usable key without its entry in the second list.
    PlaceKeys(t,
              {
                  {'\'', 0x00C0}, {'"', 0x01C0},  {0xB4, 0x00DB}, {'`', 0x01DB}, {'~', 0x00DE},
                  {'^', 0x01DE},  {'[', 0x00DD},  {'{', 0x01DD},  {']', 0x00DC}, {'}', 0x01DC},
                  {0xE7, 0x00BA}, {0xC7, 0x01BA}, {'-', 0x00BD},  {'_', 0x01BD}, {'=', 0x00BB},
                  {'+', 0x01BB},  {',', 0x00BC},  {'<', 0x01BC},  {'.', 0x00BE}, {'>', 0x01BE},
                  {';', 0x00BF},  {':', 0x01BF},  {'/', 0x00C1},  {'?', 0x01C1}, {'\\', 0x00E2},
                  {'|', 0x01E2},
              },
              {
                  {0xC0, 0x29, '\''},
                  {0xDB, 0x1A, kDeadKeyBit | 0xB4},
                  {0xDE, 0x28, kDeadKeyBit | '~'},
                  {0xDD, 0x1B, '['},
                  {0xDC, 0x2B, ']'},
                  {0xBA, 0x27, 0xE7},
                  {0xBF, 0x35, ';'},
                  {0xC1, 0x73, '/'},
                  {0xE2, 0x56, '\\'},
                  {0xBC, 0x33, ','},
                  {0xBE, 0x34, '.'},
                  {0xBD, 0x0C, '-'},
                  {0xBB, 0x0D, '='},
              });
    // The acute accent and the tilde are unshifted and have the bit in CharOfVk as well; the grave
    // accent, the circumflex and the diaeresis need Shift, so this mark is the only sign that they
    // are dead.
    for (const int c : {0xA8, 0xB4, int('`'), int('~'), int('^')}) t.DeadChar[c] = true;
    t.CapsKey[0xBA] = true; // ç
    return t;
}

} // namespace

namespace fake_keyboard_detail {

// The first call builds all five tables, whichever layout is asked for; later calls only compare.
// The tables are constant and static, so the pointer stays valid until the program ends, and C++
// makes their first construction happen once even with several threads.
const TFakeLayoutTable* FindLayoutTable(TKeyboardLayout layout)
{
    // Takes its own copy of a finished table and fills CharOfKey last, so the index always matches
    // the final KeyOfChar. A new layout has to go through here too, or its CharOfKey would stay
    // all zero and every key code would seem to make character 0.
    const auto indexed = [](TFakeLayoutTable t) {
        IndexCharsByKey(t);
        return t;
    };
    static const TFakeLayoutTable us = indexed(MakeUsTable());
    static const TFakeLayoutTable german = indexed(MakeGermanTable());
    static const TFakeLayoutTable usInternational = indexed(MakeUsInternationalTable());
    static const TFakeLayoutTable french = indexed(MakeFrenchTable());
    static const TFakeLayoutTable brazilian = indexed(MakeBrazilianTable());
    if (layout == kFakeUsLayout) return &us;
    if (layout == kFakeGermanLayout) return &german;
    if (layout == kFakeUsInternationalLayout) return &usInternational;
    if (layout == kFakeFrenchLayout) return &french;
    if (layout == kFakeBrazilianLayout) return &brazilian;
    return nullptr;
}

} // namespace fake_keyboard_detail
