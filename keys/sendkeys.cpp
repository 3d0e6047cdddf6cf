#include "keys/sendkeys.h"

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

// The state of one SendKeys call.
class TKeyStringReader {
public:
    TKeyStringReader(const TTypingPlatform& platform, std::u16string_view text, bool wait,
                     uint32_t keyDelayMs)
        : keys_(platform, wait, keyDelayMs), text_(text)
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
            case '{':
                if (!BraceItem()) return false;
                break;
            default: {
                const size_t length = CharacterLength(text_, pos_);
                if (!TypeCharacter(text_.substr(pos_, length), 1)) keys_.ShowKeyError("Invalid KeyName");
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
            keys_.TypeKeyCode(key, count, true);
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
        const size_t n = text_.size();
        if (pos_ + 1 < n && text_[pos_ + 1] == '{') {
            TypeBrace(u'{');
            pos_ += 3; // "{{}": the third character is taken as read
            return true;
        }

        std::u16string name;
        size_t i = pos_ + 1;
        for (; i < n && text_[i] != '}'; ++i)
            if (name.size() < kMaxBraceNameLength) name += UpperAscii(text_[i]);
        if (i >= n) {
            keys_.ShowKeyError("No Close");
            return false;
        }
        pos_ = i + 1; // after the '}'

        if (name.empty() && pos_ < n && text_[pos_] == '}') {
            TypeBrace(u'}');
            ++pos_;
            return true;
        }

        uint16_t count = 1;
        const size_t space = name.find(' ');
        if (space != std::u16string::npos) {
            const int32_t value = StrToInt(Narrow(std::u16string_view(name).substr(space + 1)));
            count = static_cast<uint16_t>(static_cast<uint32_t>(value));
            name.resize(space);
        }

        if (name.size() == 1) {
            // Without a key on the layout, the item passes silently.
            TypeCharacter(name, count);
            return true;
        }
        const ShiftedKey key = keys_.FindNamedKey(Narrow(name));
        if (key == kNoKey) return true;
        keys_.TypeKeyCode(key, count, true);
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

    TKeyInjector keys_;
    const std::u16string_view text_;
    size_t pos_ = 0;
    bool shiftHeld_ = false;
    bool ctrlHeld_ = false;
    bool altHeld_ = false;
    bool groupOpen_ = false;
};

std::optional<TTypingPlatform> g_installed;

} // namespace

TTypingPlatform InstalledTypingPlatform()
{
    if (g_installed) return *g_installed;
    const std::optional<TTypingPlatform> platform = DefaultTypingPlatform();
    if (!platform) throw Exception("No keyboard is available to type on");
    return *platform;
}

bool SendKeys(const TTypingPlatform& platform, std::u16string_view text, bool wait, uint32_t keyDelayMs)
{
    // The key string ends at its first zero character.
    const size_t end = text.find(u'\0');
    if (end != std::u16string_view::npos) text = text.substr(0, end);
    return TKeyStringReader(platform, text, wait, keyDelayMs).Run();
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
