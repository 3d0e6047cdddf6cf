#pragma once
// The key string interpreter: SendKeys reads a key string from left to
// right and types each item into the window with the keyboard focus as it
// goes. TypeLiteralText types a text as it stands, for data that must never
// be read as key commands.
//
// Key string items: a character types itself; '+', '^' and '%' press and
// hold Shift, Ctrl and Alt for the next item, or for a group "( ... )" (one
// level, no nesting); '~' is Enter; "{NAME}" and "{NAME n}" press a named
// key (key_table.h) once or n times, "{c}" and "{c n}" type a character
// literally, "{{}" and "{}}" type the braces.
//
// A character goes by the key that the layout gives it, except where that
// key needs AltGr or is a dead key: such a character is typed as a Unicode
// character (TKeyInjector::GoesByUnicode), so that it arrives as itself and
// no dead key waits in the target for the next character. In a key string,
// a character typed while a prefix holds Ctrl or Alt keeps its key: that is
// a shortcut asked for on purpose.
//
// Neither function leaves a key pressed when it returns or raises: the
// modifiers that a prefix pressed and nothing released yet (an unclosed
// group, a missing '}', a bad repeat count) are released on the way out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keys/key_injector.h"
#include "keys/key_table.h"
#include "keys/typing_platform.h"

// Both type UTF-16 text (text_decoder.h makes it from bytes in their
// encoding) into the window that has the keyboard focus, with the keys of
// the layout of the thread that owns the foreground window (the program's
// own layout when there is none), looked up once per call. A key delay
// (milliseconds, 0 for none) spaces two typed characters; meanwhile the
// calling thread handles only sent messages and painting (message_pump.h),
// and no modifier is down.

// Types the key string (up to its first zero character) through the
// platform, event by event. False when the text is empty (nothing happens)
// or a brace item has no '}' ("No Close"); true when it was read to its
// end, even if some items were skipped with a message. A repeat count that
// is not a number raises EConvertError "'<count>' is not a valid integer
// value" (characters of the count beyond Latin-1 shown as '?'), one below
// 0 or above 65535 "'<count>' is not a count from 0 to 65535". A carriage
// return, a line feed and the pair of them are one Enter. A character
// without a key on the layout, one above U+FFFF included, shows "Invalid
// KeyName" and is skipped.
bool SendKeys(const TTypingPlatform& platform, std::u16string_view text, bool wait, uint32_t keyDelayMs = 0);
// The same with the keys of a call that may type more (a whole packet in
// one batch). keylessByUnicode: a character without a key is typed as a
// Unicode character, with no box.
bool SendKeysWith(TKeyInjector& keys, std::u16string_view text, bool keylessByUnicode);

// What is wrong with a key string, read by the same rules as SendKeys
// reads it, or nothing when it can be typed: a brace item without its '}'
// ("\"{TAB\" has no closing }"), a name that no key has ("\"{ENTR}\" names
// no key"), a count that is not a number or not from 0 to 65535
// ("\"{TAB -1}\": '-1' is not a count from 0 to 65535"). The first one
// found; characters are never wrong here (whether they have a key depends
// on the layout at the time of typing).
std::optional<std::string> KeyStringProblem(std::u16string_view text);
// The same for a key string of 8-bit text, as settings give it (each byte
// one character: the items that can be wrong are ASCII).
std::optional<std::string> KeyStringProblem(std::string_view text);

// Types the text as it stands, every character of it (a zero character
// does not end it), with the key that the layout gives each character;
// + ^ % ~ ( ) { } are plain characters. A printable character without a
// plain key (none, one that needs AltGr, a dead key, or an odd shift
// state), and every character above U+FFFF, is typed as a Unicode
// character (a surrogate pair: two Unicode events each way); tab types
// Tab, CR, LF and CR LF type one Enter. A character that is never typed
// (IsNeverTypedCharacter) is not typed, nor is a surrogate without its
// partner.
// Returns how many characters were left untyped so. Without a key delay,
// all the events of the text go to the system in one call, so that no
// other key press can fall between them; with one, each character's
// events go in one call.
size_t TypeLiteralText(const TTypingPlatform& platform, std::u16string_view text, bool wait,
                       uint32_t keyDelayMs = 0);
// The same with the keys of a call that may type more; the caller begins
// and ends the batch.
size_t TypeLiteralWith(TKeyInjector& keys, std::u16string_view text);

// A control character that literal typing skips: below 0x20 except tab, CR
// and LF, and DEL. As characters, edit controls and many programs act on
// them (0x03 copies, 0x16 pastes, 0x18 cuts, 0x1A undoes, 0x08 deletes).
bool IsUntypedControlCharacter(char16_t c);
// A character of the device's text that is never typed: the control
// characters above, the C1 control characters (U+0080 to U+009F) and the
// byte-order mark (U+FEFF), which no one sees in a text.
bool IsNeverTypedCharacter(char16_t c);

// The same through the installed platform (the build's default unless
// InstallTypingPlatform chose another). Raise Exception when there is none.
bool SendKeys(std::u16string_view text, bool wait, uint32_t keyDelayMs = 0);
size_t TypeLiteralText(std::u16string_view text, bool wait, uint32_t keyDelayMs = 0);

// Installs the platform that the two calls above use and returns the one
// installed before; nothing goes back to the build's default.
std::optional<TTypingPlatform> InstallTypingPlatform(std::optional<TTypingPlatform> platform);
// The platform that the two calls above use. Raises Exception when there is
// none.
TTypingPlatform InstalledTypingPlatform();
