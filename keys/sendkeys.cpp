#include "keys/sendkeys.h"

#include <algorithm>
#include <cstring>

#include "components/core/sysutils.h"
#include "keys/utf16.h"

namespace {

// Name plus repeat count of a brace item: what is kept of it.
constexpr size_t kMaxBraceNameLength = 20;

char16_t UpperAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// A brace item's name or count as the key table and the integer
// conversion take it: 8-bit text. Names and counts that mean anything are
// ASCII; a character beyond Latin-1 becomes '?', which no name or number
// has.
std::string Narrow(std::u16string_view text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) narrow += c <= 0xFF ? static_cast<char>(c) : '?';
    return narrow;
}

// The count of a brace item as TryStrToInt reads it (decimal, or
// hexadecimal after '$'); nothing, and the reason in problem, when it is
// not a number or not from 0 to 65535.
std::optional<uint16_t> ReadCount(const std::string& text, std::string& problem)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value)) {
        problem = "'" + text + "' is not a valid integer value";
        return std::nullopt;
    }
    if (value < 0 || value > 0xFFFF) {
        problem = "'" + text + "' is not a count from 0 to 65535";
        return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

// A brace item as read from the '{' on: what it asks for, and where the
// text goes on after it.
struct TBraceItem {
    enum TKind { LeftBrace, RightBrace, Named, NoClose, BadCount } Kind = Named;
    std::u16string Name; // upper case, at most kMaxBraceNameLength characters
    uint16_t Count = 1;
    size_t End = 0;           // after the item
    std::string CountProblem; // BadCount
};

// The one reading of brace items, for typing and for checking.
TBraceItem ReadBraceItem(std::u16string_view text, size_t pos)
{
    TBraceItem item;
    const size_t n = text.size();
    if (pos + 1 < n && text[pos + 1] == '{') {
        item.Kind = TBraceItem::LeftBrace;
        item.End = std::min(n, pos + 3); // "{{}": the third character is taken as read
        return item;
    }
    size_t i = pos + 1;
    for (; i < n && text[i] != '}'; ++i)
        if (item.Name.size() < kMaxBraceNameLength) item.Name += UpperAscii(text[i]);
    if (i >= n) {
        item.Kind = TBraceItem::NoClose;
        item.End = n;
        return item;
    }
    item.End = i + 1; // after the '}'
    if (item.Name.empty() && item.End < n && text[item.End] == '}') {
        item.Kind = TBraceItem::RightBrace;
        ++item.End;
        return item;
    }
    const size_t space = item.Name.find(' ');
    if (space != std::u16string::npos) {
        const std::optional<uint16_t> count =
            ReadCount(Narrow(std::u16string_view(item.Name).substr(space + 1)), item.CountProblem);
        if (!count) item.Kind = TBraceItem::BadCount;
        item.Count = count.value_or(0);
        item.Name.resize(space);
    }
    return item;
}

// The state of one SendKeys call.
class TKeyStringReader {
public:
    TKeyStringReader(TKeyInjector& keys, std::u16string_view text, bool keylessByUnicode)
        : keys_(keys), text_(text), keylessByUnicode_(keylessByUnicode)
    {
    }

    bool Run()
    {
        if (text_.empty()) return false;
        bool result;
        try {
            result = Walk();
        } catch (...) {
            ReleaseHeldModifiers();
            throw;
        }
        ReleaseHeldModifiers();
        return result;
    }

private:
    bool Walk()
    {
        while (pos_ < text_.size()) {
            const char16_t c = text_[pos_];
            switch (c) {
            case '+':
                Hold(shiftHeld_, kVkShift);
                ++pos_;
                break;
            case '^':
                Hold(ctrlHeld_, kVkControl);
                ++pos_;
                break;
            case '%':
                Hold(altHeld_, kVkMenu);
                ++pos_;
                break;
            case '(':
                groupOpen_ = true;
                ++pos_;
                break;
            case ')':
                groupOpen_ = false;
                ReleaseModifiers();
                ++pos_;
                break;
            case '~':
                keys_.PressKey(kVkReturn, 1, true);
                ReleaseModifiers();
                ++pos_;
                break;
            case '\r':
            case '\n':
                // A line break is Enter, as tab is Tab: the key that a line
                // feed has on layouts is Ctrl+Enter, which sends mail and
                // breaks pages. CR LF is one line break.
                keys_.PressKey(kVkReturn, 1, true);
                ReleaseModifiers();
                pos_ += (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ? 2 : 1;
                break;
            case '{':
                if (!BraceItem()) return false;
                break;
            default: {
                const size_t length = CharacterLength(text_, pos_);
                const std::u16string_view ch = text_.substr(pos_, length);
                if (!TypeCharacter(ch, 1)) {
                    if (keylessByUnicode_) {
                        keys_.TypeCharacter(ch);
                        ReleaseModifiers();
                    } else {
                        keys_.ShowKeyError("Invalid KeyName");
                    }
                }
                pos_ += length;
                break;
            }
            }
        }
        ReleaseModifiers();
        return true;
    }

    void Hold(bool& held, uint8_t vk)
    {
        held = true;
        keys_.HoldModifier(vk);
    }

    // A character: one of the text (a unit, or a surrogate pair), that of
    // a "{c}" or "{c n}" item (count times), or a brace. It goes by its key
    // on the layout, or as a Unicode character where that key needs AltGr
    // or is a dead key (GoesByUnicode), but not while a prefix holds Ctrl
    // or Alt: that is a shortcut asked for on purpose (^@ is Ctrl with the
    // keys of '@'), and a Unicode character would lose it. A held Shift
    // does not count: it asks for a character's upper case, and added to
    // AltGr or a dead key it would type another character (Shift with the
    // German acute accent's dead key is a dead grave accent). Then the
    // release step. False, with nothing pressed or released, when the
    // layout has no key for the character; no layout has one for a
    // character above U+FFFF.
    bool TypeCharacter(std::u16string_view ch, uint16_t count)
    {
        const ShiftedKey key = ch.size() == 1 ? keys_.KeyForChar(ch[0]) : kNoKey;
        if (key == kNoKey) return false;
        if (keys_.GoesByUnicode(key) && !ShortcutHeld())
            keys_.TypeCharacter(ch, count);
        else
            keys_.TypeKeyCode(key, count, true, ch);
        ReleaseModifiers();
        return true;
    }

    // "{{}" and "{}}": the brace by its key like any character, so that it
    // is the brace on every layout; where the layout has none, as a Unicode
    // character.
    void TypeBrace(char16_t brace)
    {
        if (TypeCharacter(std::u16string_view(&brace, 1), 1)) return;
        keys_.TypeCharacter(brace);
        ReleaseModifiers();
    }

    // Ctrl or Alt of a prefix that is still down. In a group, a character
    // whose own keys include Ctrl or Alt (AltGr) releases them with its
    // stroke; the flags stay set for the release step, but what follows is
    // no longer a shortcut, and a dead key typed by its key would leave its
    // accent waiting in the target.
    bool ShortcutHeld() const
    {
        return (ctrlHeld_ && keys_.ModifierDown(kVkControl)) || (altHeld_ && keys_.ModifierDown(kVkMenu));
    }

    // With pos_ on the '{'. False when the text ends before the '}'.
    bool BraceItem()
    {
        const TBraceItem item = ReadBraceItem(text_, pos_);
        pos_ = item.End;
        switch (item.Kind) {
        case TBraceItem::LeftBrace: TypeBrace(u'{'); return true;
        case TBraceItem::RightBrace: TypeBrace(u'}'); return true;
        case TBraceItem::NoClose: keys_.ShowKeyError("No Close"); return false;
        case TBraceItem::BadCount: throw EConvertError(item.CountProblem);
        case TBraceItem::Named: break;
        }
        if (item.Name.size() == 1) {
            // Without a key on the layout, the item passes silently.
            TypeCharacter(item.Name, item.Count);
            return true;
        }
        const ShiftedKey key = keys_.FindNamedKey(Narrow(item.Name));
        if (key == kNoKey) return true;
        keys_.TypeKeyCode(key, item.Count, true);
        ReleaseModifiers();
        return true;
    }

    // The release step after an item: nothing while a group is open.
    void ReleaseModifiers()
    {
        if (groupOpen_) return;
        ReleaseHeldModifiers();
    }

    // Releases whatever a prefix pressed and is still down, group or not.
    void ReleaseHeldModifiers()
    {
        if (shiftHeld_) keys_.ReleaseKey(kVkShift);
        if (ctrlHeld_) keys_.ReleaseKey(kVkControl);
        if (altHeld_) keys_.ReleaseKey(kVkMenu);
        shiftHeld_ = ctrlHeld_ = altHeld_ = false;
    }

    TKeyInjector& keys_;
    const std::u16string_view text_;
    const bool keylessByUnicode_;
    size_t pos_ = 0;
    bool shiftHeld_ = false;
    bool ctrlHeld_ = false;
    bool altHeld_ = false;
    bool groupOpen_ = false;
};

std::optional<TTypingPlatform> g_installed;

} // namespace

std::optional<std::string> KeyStringProblem(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return KeyStringProblem(std::u16string_view(wide));
}

TTypingPlatform InstalledTypingPlatform()
{
    if (g_installed) return *g_installed;
    const std::optional<TTypingPlatform> platform = DefaultTypingPlatform();
    if (!platform) throw Exception("No keyboard is available to type on");
    return *platform;
}

bool SendKeys(const TTypingPlatform& platform, std::u16string_view text, bool wait, uint32_t keyDelayMs)
{
    TKeyInjector keys(platform, wait, keyDelayMs);
    return SendKeysWith(keys, text, false);
}

bool SendKeysWith(TKeyInjector& keys, std::u16string_view text, bool keylessByUnicode)
{
    // The key string ends at its first zero character.
    const size_t end = text.find(u'\0');
    if (end != std::u16string_view::npos) text = text.substr(0, end);
    return TKeyStringReader(keys, text, keylessByUnicode).Run();
}

std::optional<std::string> KeyStringProblem(std::u16string_view text)
{
    const size_t end = text.find(u'\0');
    if (end != std::u16string_view::npos) text = text.substr(0, end);
    for (size_t pos = 0; pos < text.size();) {
        if (text[pos] != '{') {
            ++pos;
            continue;
        }
        const TBraceItem item = ReadBraceItem(text, pos);
        const std::string written = Narrow(text.substr(pos, item.End - pos));
        switch (item.Kind) {
        case TBraceItem::NoClose: return "\"" + written + "\" has no closing }";
        case TBraceItem::BadCount: return "\"" + written + "\": " + item.CountProblem;
        case TBraceItem::Named:
            if (item.Name.size() != 1 && LookupNamedKey(Narrow(item.Name)) == kNoKey)
                return "\"" + written + "\" names no key";
            break;
        case TBraceItem::LeftBrace:
        case TBraceItem::RightBrace: break;
        }
        pos = item.End;
    }
    return std::nullopt;
}

bool SendKeys(std::u16string_view text, bool wait, uint32_t keyDelayMs)
{
    return SendKeys(InstalledTypingPlatform(), text, wait, keyDelayMs);
}

size_t TypeLiteralText(std::u16string_view text, bool wait, uint32_t keyDelayMs)
{
    return TypeLiteralText(InstalledTypingPlatform(), text, wait, keyDelayMs);
}

std::optional<TTypingPlatform> InstallTypingPlatform(std::optional<TTypingPlatform> platform)
{
    std::optional<TTypingPlatform> previous = g_installed;
    g_installed.reset();
    if (platform) g_installed.emplace(*platform);
    return previous;
}
