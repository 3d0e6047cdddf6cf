#include "keys/fake_keyboard.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmSysKeyDown = 0x0104;
constexpr uint32_t kWmSysKeyUp = 0x0105;
constexpr uint32_t kWmSysChar = 0x0106;
constexpr uint8_t kVkPacket = 0xE7;
constexpr uint32_t kDeadKeyBit = 0x80000000u;
constexpr uint8_t kVkCapital = 0x14;

// Shift, Ctrl or Alt for a key of one side; the key itself for others.
uint8_t GenericOf(uint8_t vk)
{
    if (vk >= 0xA0 && vk <= 0xA5) return static_cast<uint8_t>(0x10 + (vk - 0xA0) / 2);
    return vk;
}

bool IsLockKey(uint8_t vk)
{
    return vk == 0x14 || vk == 0x15 || vk == 0x90 || vk == 0x91;
}

std::string Hex(uint32_t value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// What a dead key's accent and the next character make: the accented
// letter, the accent alone after a space, else the accent followed by the
// character.
std::u16string Compose(uint16_t accent, uint16_t ch)
{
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
    if (ch == ' ') return std::u16string(1, static_cast<char16_t>(accent));
    for (const auto& a : accents) {
        if (a.Accent != accent) continue;
        for (int i = 0; i < 10; ++i)
            if (vowels[i] == ch && a.Composed[i]) return std::u16string(1, a.Composed[i]);
    }
    return {static_cast<char16_t>(accent), static_cast<char16_t>(ch)};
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

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F).
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint16_t Cp1252ToUnicode(unsigned char c)
{
    return (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : c;
}

// The byte of a character in Windows-1252; -1 for none.
int Cp1252ByteOf(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == ch) return 0x80 + i;
    return -1;
}

} // namespace

uint8_t UsScanCode(uint8_t vk)
{
    static const char letters[] = "QWERTYUIOP"; // 0x10..0x19
    static const char home[] = "ASDFGHJKL";     // 0x1E..0x26
    static const char bottom[] = "ZXCVBNM";     // 0x2C..0x32
    for (int i = 0; letters[i]; ++i)
        if (vk == letters[i]) return static_cast<uint8_t>(0x10 + i);
    for (int i = 0; home[i]; ++i)
        if (vk == home[i]) return static_cast<uint8_t>(0x1E + i);
    for (int i = 0; bottom[i]; ++i)
        if (vk == bottom[i]) return static_cast<uint8_t>(0x2C + i);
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
    case 0x15: return 0x70; // VK_KANA
    case 0x5B: return 0x5B; // the Windows keys
    case 0x5C: return 0x5C;
    case 0xA0: return 0x2A; // the sided modifiers
    case 0xA1: return 0x36;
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

uint16_t UsVkKeyScan(unsigned char ch)
{
    if (ch >= 'a' && ch <= 'z') return static_cast<uint16_t>(ch - 'a' + 'A');
    if (ch >= 'A' && ch <= 'Z') return static_cast<uint16_t>(0x0100 | ch);
    if (ch >= '0' && ch <= '9') return ch;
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
    return 0xFFFF;
}

namespace {

// One layout: what VkKeyScanExW gives for each character of Windows-1252
// (by its byte), and what
// MapVirtualKeyExA gives for each virtual key (scan code; character, with
// the dead-key bit).
struct TFakeLayoutTable {
    uint16_t KeyOfChar[256];
    uint8_t ScanOfVk[256];
    uint32_t CharOfVk[256];
    bool DeadChar[256]; // the character's key is a dead key in its shift state
    bool CapsKey[256];  // Caps Lock gives the key the other shift state
    // The lowest character that a key makes with Shift, Ctrl and Alt (bits
    // 8 to 10) as TranslateMessage finds it; -1 for none.
    int16_t CharOfKey[0x800];
};

void IndexCharsByKey(TFakeLayoutTable& t)
{
    for (int16_t& c : t.CharOfKey) c = -1;
    for (int c = 255; c >= 0; --c)
        if (t.KeyOfChar[c] < 0x800) t.CharOfKey[t.KeyOfChar[c]] = static_cast<int16_t>(c);
}

TFakeLayoutTable MakeUsTable()
{
    TFakeLayoutTable t{};
    for (int c = 0; c < 256; ++c) t.KeyOfChar[c] = UsVkKeyScan(static_cast<unsigned char>(c));
    for (int vk = 0; vk < 256; ++vk) {
        t.ScanOfVk[vk] = UsScanCode(static_cast<uint8_t>(vk));
        t.CharOfVk[vk] = UsKeyChar(static_cast<uint8_t>(vk));
    }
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
    t.ScanOfVk[0x5A] = 0x15; // Z
    // Every character of the US punctuation keys moves; the control
    // characters that Ctrl made with them have no key here.
    for (int c = 0; c < 256; ++c) {
        const uint8_t vk = static_cast<uint8_t>(t.KeyOfChar[c]);
        const bool letterOrDigit = (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z');
        if (t.KeyOfChar[c] != 0xFFFF && !letterOrDigit && vk >= 0x30) t.KeyOfChar[c] = 0xFFFF;
    }
    for (int d = 0; d <= 9; ++d) t.KeyOfChar[static_cast<unsigned char>(")!@#$%^&*("[d])] = 0xFFFF;
    t.KeyOfChar[0x00] = 0xFFFF;
    struct Key {
        unsigned char Char;
        uint16_t Code; // shift state and virtual key
    };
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
    for (const Oem& o : oem) {
        t.ScanOfVk[o.Vk] = o.Scan;
        t.CharOfVk[o.Vk] = o.Char;
    }
    // Shift+^ makes a degree sign, Shift+acute a grave accent (dead).
    t.DeadChar[static_cast<unsigned char>('^')] = true;
    t.DeadChar[0xB4] = true;
    t.DeadChar[static_cast<unsigned char>('`')] = true;
    for (const uint8_t vk : {0xBA, 0xC0, 0xDE}) t.CapsKey[vk] = true; // the umlauts
    return t;
}

// US-International: the US keys, with the apostrophe, the quote, the grave
// accent, the tilde and Shift+6's circumflex as dead keys.
TFakeLayoutTable MakeUsInternationalTable()
{
    TFakeLayoutTable t = MakeUsTable();
    t.CharOfVk[0xDE] |= kDeadKeyBit;
    t.CharOfVk[0xC0] |= kDeadKeyBit;
    for (const unsigned char c : {'\'', '"', '`', '~', '^'}) t.DeadChar[c] = true;
    return t;
}

// The table's characters other than the letters, the blank and the
// control keys are cleared, to be placed anew.
void ClearUsPunctuation(TFakeLayoutTable& t)
{
    for (int c = 0; c < 256; ++c) {
        const uint8_t vk = static_cast<uint8_t>(t.KeyOfChar[c]);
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
    t.ScanOfVk[uint8_t('A')] = 0x10;
    t.ScanOfVk[uint8_t('Q')] = 0x1E;
    t.ScanOfVk[uint8_t('Z')] = 0x11;
    t.ScanOfVk[uint8_t('W')] = 0x2C;
    t.ScanOfVk[uint8_t('M')] = 0x27;
    static const char plainDigits[] = "\xE0&\xE9\"'(-\xE8_\xE7"; // on '0' to '9'
    for (int d = 0; d <= 9; ++d) {
        const auto plain = static_cast<unsigned char>(plainDigits[d]);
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
    for (int d = 0; d <= 9; ++d) t.KeyOfChar['0' + d] = static_cast<uint16_t>('0' + d);
    static const char shiftedDigits[] = ")!@#$%\xA8&*("; // Shift with '0' to '9'
    for (int d = 0; d <= 9; ++d)
        t.KeyOfChar[static_cast<unsigned char>(shiftedDigits[d])] = static_cast<uint16_t>(0x0130 + d);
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
    for (const int c : {0xA8, 0xB4, int('`'), int('~'), int('^')}) t.DeadChar[c] = true;
    t.CapsKey[0xBA] = true; // ç
    return t;
}

const TFakeLayoutTable* FindLayoutTable(TKeyboardLayout layout)
{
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

} // namespace

TFakeKeyboard::TFakeKeyboard() = default;

void TFakeKeyboard::Record(const std::string& line)
{
    if (recording_) trace_.push_back(line);
}

void TFakeKeyboard::EnqueueInput(const TKeyMessage& msg)
{
    if (recording_ || input_.size() < 64) input_.push_back(msg);
}

void TFakeKeyboard::EnqueuePosted(const TKeyMessage& msg)
{
    if (recording_ || posted_.size() < 64) posted_.push_back(msg);
}

std::deque<TKeyMessage> TFakeKeyboard::Queue() const
{
    std::deque<TKeyMessage> all = posted_;
    all.insert(all.end(), input_.begin(), input_.end());
    return all;
}

void TFakeKeyboard::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo)
{
    ++keybdEventCalls_;
    if (recording_)
        Record("key " + Hex(vk, 2) + " " + Hex(scan, 2) + " " + Hex(flags, 1) + (extraInfo ? " extra" : ""));
    InjectKey(vk, scan, flags);
}

uint32_t TFakeKeyboard::SendInput(const std::vector<TKeyInput>& inputs)
{
    const size_t inserted = std::min(inputs.size(), sendInputLimit_);
    sendInputLimit_ = SIZE_MAX;
    if (recording_) sendInputCalls_.push_back(inserted);
    if (recording_) Record("sendinput " + std::to_string(inserted));
    for (size_t i = 0; i < inserted; ++i) {
        const TKeyInput& in = inputs[i];
        if (in.Flags & kKeyEventUnicode) {
            const uint32_t flags = in.Flags & ~kKeyEventUnicode;
            if (recording_) Record("char " + Hex(in.Scan, 4) + " " + Hex(flags, 1));
            InjectChar(in.Scan, flags);
        } else {
            if (recording_)
                Record("key " + Hex(in.Vk, 2) + " " + Hex(in.Scan & 0xFF, 2) + " " + Hex(in.Flags, 1));
            InjectKey(in.Vk, static_cast<uint8_t>(in.Scan), in.Flags);
        }
    }
    return static_cast<uint32_t>(inserted);
}

void TFakeKeyboard::InjectKey(uint8_t vk, uint8_t scan, uint32_t flags)
{
    ++eventCount_;
    if (recording_) events_.push_back(KeyEvent(vk, scan, flags));
    const bool up = flags & kKeyEventKeyUp;
    if (!up) FlipLocks(keyState_, vk, down_[vk]);
    SetDown(down_, vk, !up);
    for (const uint8_t k : {vk, GenericOf(vk)}) {
        if (down_[k])
            keyState_[k] |= 0x80;
        else
            keyState_[k] &= 0x7F;
    }
    // Alt down (or released) without Ctrl makes system key messages.
    const bool sys = (down_[0x12] || vk == 0x12) && !down_[0x11];
    TKeyMessage msg;
    msg.Message = up ? (sys ? kWmSysKeyUp : kWmKeyUp) : (sys ? kWmSysKeyDown : kWmKeyDown);
    msg.WParam = vk;
    msg.LParam =
        static_cast<intptr_t>((uint32_t(scan) << 16) | ((flags & kKeyEventExtendedKey) ? 1u << 24 : 0));
    EnqueueInput(msg);
}

void TFakeKeyboard::InjectChar(uint16_t ch, uint32_t flags)
{
    ++eventCount_;
    if (recording_) events_.push_back(CharEvent(ch, flags));
    TKeyMessage msg;
    msg.Message = (flags & kKeyEventKeyUp) ? kWmKeyUp : kWmKeyDown;
    msg.WParam = kVkPacket;
    msg.LParam = static_cast<intptr_t>(uint32_t(ch) << 16);
    EnqueueInput(msg);
}

uint32_t TFakeKeyboard::GetWindowThreadProcessId(void* window)
{
    const auto it = windowThreads_.find(window);
    return it != windowThreads_.end() ? it->second : 0;
}

TKeyboardLayout TFakeKeyboard::GetKeyboardLayout(uint32_t threadId)
{
    if (threadId == 0 || threadId == kFakeOwnThread) return ownLayout_;
    const auto it = threadLayouts_.find(threadId);
    return it != threadLayouts_.end() ? it->second : 0;
}

TKeyboardLayout TFakeKeyboard::TargetLayout()
{
    return TargetKeyboardLayout(*this);
}

uint32_t TFakeKeyboard::MapVirtualKeyExA(uint32_t code, uint32_t mapType, TKeyboardLayout layout)
{
    const TFakeLayoutTable* table = FindLayoutTable(layout);
    if (!table || code > 0xFF) return 0;
    const uint8_t vk = static_cast<uint8_t>(code);
    if (mapType == 0) return table->ScanOfVk[vk];
    if (mapType == 2) return deadKeys_.count(vk) ? (table->CharOfVk[vk] | kDeadKeyBit) : table->CharOfVk[vk];
    return 0;
}

uint16_t TFakeKeyboard::LayoutKeyForChar(unsigned char c, TKeyboardLayout layout) const
{
    const auto it = layoutOverride_.find(c);
    if (it != layoutOverride_.end()) return it->second;
    const TFakeLayoutTable* table = FindLayoutTable(layout);
    return table ? table->KeyOfChar[c] : 0xFFFF;
}

int16_t TFakeKeyboard::VkKeyScanExW(char16_t ch, TKeyboardLayout layout)
{
    const int byte = Cp1252ByteOf(ch);
    if (byte < 0) return -1;
    return static_cast<int16_t>(LayoutKeyForChar(static_cast<unsigned char>(byte), layout));
}

void TFakeKeyboard::SetDown(bool (&down)[256], uint8_t vk, bool on)
{
    // A generic modifier is its left key; the generic one is down while
    // either side is.
    const uint8_t key = (vk >= 0x10 && vk <= 0x12) ? static_cast<uint8_t>(0xA0 + (vk - 0x10) * 2) : vk;
    down[key] = on;
    if (key >= 0xA0 && key <= 0xA5) {
        const uint8_t left = static_cast<uint8_t>(key & ~1u);
        down[GenericOf(key)] = down[left] || down[left + 1];
    }
}

void TFakeKeyboard::FlipLocks(uint8_t (&state)[256], uint8_t vk, bool wasDown)
{
    if (wasDown) return; // a repeat flips nothing
    if (capsOffByShift_ && GenericOf(vk) == 0x10) state[kVkCapital] &= static_cast<uint8_t>(~1u);
    if (!IsLockKey(vk)) return;
    if (capsOffByShift_ && vk == kVkCapital && (state[vk] & 1)) return; // Shift turns it off
    state[vk] ^= 1;
}

void TFakeKeyboard::PressByUser(uint8_t vk, bool down)
{
    if (down) {
        FlipLocks(keyState_, vk, down_[vk]);
        FlipLocks(messageToggles_, vk, messageDown_[vk]);
    }
    SetDown(down_, vk, down);
    SetDown(messageDown_, vk, down);
    for (const uint8_t k : {vk, GenericOf(vk)}) {
        if (down_[k])
            keyState_[k] |= 0x80;
        else
            keyState_[k] &= 0x7F;
    }
}

int16_t TFakeKeyboard::GetAsyncKeyState(int vk)
{
    return static_cast<int16_t>(down_[vk & 0xFF] ? 0x8000 : 0);
}

int TFakeKeyboard::ToUnicodeEx(uint32_t vk, uint32_t, const uint8_t (&state)[256], char16_t* buffer, int size,
                               uint32_t, TKeyboardLayout layout)
{
    const TFakeLayoutTable* table = FindLayoutTable(layout);
    if (!table || vk > 0xFF || size < 1) return 0;
    const uint16_t wanted =
        static_cast<uint16_t>(((state[0x10] & 0x80) ? 0x100 : 0) | ((state[0x11] & 0x80) ? 0x200 : 0) |
                              ((state[0x12] & 0x80) ? 0x400 : 0) | vk);
    int found = -1;
    for (int c = 0; c < 0x100 && found < 0; ++c)
        if (LayoutKeyForChar(static_cast<unsigned char>(c), layout) == wanted) found = c;
    if (found < 0) {
        const uint32_t plain = MapVirtualKeyExA(vk, 2, layout);
        if ((wanted & 0xFF00) || !plain) return 0;
        if (plain & kDeadKeyBit) return -1;
        buffer[0] = static_cast<char16_t>(plain);
        return 1;
    }
    if (table->DeadChar[found] || deadKeys_.count(static_cast<uint8_t>(vk))) return -1;
    buffer[0] = static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(found)));
    return 1;
}

int16_t TFakeKeyboard::GetKeyState(int vk)
{
    const uint8_t s = keyState_[vk & 0xFF];
    return static_cast<int16_t>(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

bool TFakeKeyboard::GetKeyboardState(uint8_t (&state)[256])
{
    Record("getkeyboardstate");
    for (int i = 0; i < 256; ++i) state[i] = keyState_[i];
    return true;
}

bool TFakeKeyboard::SetKeyboardState(const uint8_t (&state)[256])
{
    Record("setkeyboardstate");
    for (int i = 0; i < 256; ++i) keyState_[i] = state[i];
    return true;
}

void TFakeKeyboard::HandleSentMessages()
{
    while (!sent_.empty()) {
        const TKeyMessage msg = sent_.front();
        sent_.pop_front();
        Record("sent " + Hex(msg.Message, 4));
        if (recording_) dispatched_.push_back(msg);
    }
}

bool TFakeKeyboard::PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove)
{
    HandleSentMessages();
    const bool all = first == 0 && last == 0;
    for (std::deque<TKeyMessage>* queue : {&posted_, &input_}) {
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (!all && (it->Message < first || it->Message > last)) continue;
            msg = *it;
            if (remove) {
                queue->erase(it);
                const uint8_t vk = static_cast<uint8_t>(msg.WParam);
                if (msg.Message == kWmKeyDown || msg.Message == kWmSysKeyDown) {
                    FlipLocks(messageToggles_, vk, messageDown_[vk]);
                    SetDown(messageDown_, vk, true);
                }
                if (msg.Message == kWmKeyUp || msg.Message == kWmSysKeyUp) SetDown(messageDown_, vk, false);
            }
            if (recording_) Record("peek " + Hex(msg.Message, 4));
            return true;
        }
    }
    Record("peek none");
    return false;
}

bool TFakeKeyboard::TranslateMessage(const TKeyMessage& msg)
{
    if (recording_) Record("translate " + Hex(msg.Message, 4));
    if (msg.Message != kWmKeyDown && msg.Message != kWmSysKeyDown) return false;
    const uint8_t vk = static_cast<uint8_t>(msg.WParam);
    uint32_t ch = 0;
    if (vk == kVkPacket) {
        ch = static_cast<uint32_t>(msg.LParam) >> 16;
    } else {
        // The character that this key makes on the receiving window's
        // layout with the shift state of the messages taken so far. A dead
        // key makes none by itself.
        const TKeyboardLayout layout = TargetLayout();
        uint16_t wanted = static_cast<uint16_t>(
            ((messageDown_[0x10] ? 1 : 0) | (messageDown_[0x11] ? 2 : 0) | (messageDown_[0x12] ? 4 : 0))
                << 8 |
            vk);
        const TFakeLayoutTable* table = FindLayoutTable(layout);
        // Caps Lock gives its keys the other shift state (not with AltGr).
        if ((messageToggles_[kVkCapital] & 1) && table && table->CapsKey[vk] && !(wanted & 0x0600))
            wanted ^= 0x0100;
        int found = -1;
        if (layoutOverride_.empty()) {
            if (table) found = table->CharOfKey[wanted];
        } else {
            for (int c = 0; c < 0x100 && found < 0; ++c)
                if (LayoutKeyForChar(static_cast<unsigned char>(c), layout) == wanted) found = c;
        }
        if (found >= 0) {
            ch = Cp1252ToUnicode(static_cast<unsigned char>(found));
            if ((table && table->DeadChar[found]) || deadKeys_.count(vk)) {
                deadPending_ = static_cast<uint16_t>(ch);
                return false;
            }
        }
        if (found < 0) {
            const uint32_t plain = MapVirtualKeyExA(vk, 2, layout);
            if ((wanted & 0xFF00) || !plain) return false;
            if (plain & kDeadKeyBit) {
                deadPending_ = static_cast<uint16_t>(plain);
                return false;
            }
            ch = plain;
        }
    }
    std::u16string chars(1, static_cast<char16_t>(ch));
    if (deadPending_) {
        chars = Compose(deadPending_, static_cast<uint16_t>(ch));
        deadPending_ = 0;
    }
    for (const char16_t c : chars) {
        TKeyMessage charMsg = msg;
        charMsg.Message = msg.Message == kWmSysKeyDown ? kWmSysChar : kWmChar;
        charMsg.WParam = c;
        EnqueuePosted(charMsg);
    }
    return true;
}

intptr_t TFakeKeyboard::DispatchMessageA(const TKeyMessage& msg)
{
    if (recording_) Record("dispatch " + Hex(msg.Message, 4));
    if (recording_) dispatched_.push_back(msg);
    return 0;
}

void TFakeKeyboard::Pause(uint32_t milliseconds)
{
    if (recording_) events_.push_back(PauseEvent(milliseconds));
    if (recording_) Record("wait " + std::to_string(milliseconds));
    if (DuringWait) DuringWait(milliseconds);
    HandleSentMessages();
}

int TFakeKeyboard::MessageBoxA(const std::string& text, const std::string& caption)
{
    if (recording_) boxes_.push_back({text, caption});
    if (recording_) Record("msgbox " + text);
    return 1; // IDOK
}

void TFakeKeyboard::QueueMessage(uint32_t message, uintptr_t wParam)
{
    TKeyMessage msg;
    msg.Message = message;
    msg.WParam = wParam;
    posted_.push_back(msg);
}

void TFakeKeyboard::SendFromElsewhere(uint32_t message, uintptr_t wParam)
{
    TKeyMessage msg;
    msg.Message = message;
    msg.WParam = wParam;
    sent_.push_back(msg);
}

std::u16string TFakeKeyboard::TypedText() const
{
    std::u16string text;
    for (const TKeyMessage& m : dispatched_)
        if (m.Message == kWmChar) text += static_cast<char16_t>(m.WParam);
    return text;
}

std::vector<uint8_t> TFakeKeyboard::KeysDown() const
{
    std::vector<uint8_t> keys;
    for (int vk = 0; vk < 256; ++vk)
        if (down_[vk] && !(vk >= 0xA0 && vk <= 0xA5)) keys.push_back(static_cast<uint8_t>(vk));
    return keys;
}

void TFakeKeyboard::SetToggled(uint8_t vk, bool on)
{
    keyState_[vk] = static_cast<uint8_t>(on ? (keyState_[vk] | 1) : (keyState_[vk] & ~1));
    messageToggles_[vk] = static_cast<uint8_t>(on ? (messageToggles_[vk] | 1) : (messageToggles_[vk] & ~1));
}

void TFakeKeyboard::Clear()
{
    events_.clear();
    sendInputCalls_.clear();
    keybdEventCalls_ = 0;
    boxes_.clear();
    trace_.clear();
    posted_.clear();
    input_.clear();
    sent_.clear();
    dispatched_.clear();
    eventCount_ = 0;
    deadPending_ = 0;
}
