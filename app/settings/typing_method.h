#pragma once
// "TypingMethod": how a packet goes to the target.
//   "Keys" (the default): each character by its key where it has a plain
//        one, else as a Unicode character.
//   "Paste": the text through the clipboard and the paste keys
//        ("PasteKeys", default "^v"); the clipboard as it was comes back
//        "PasteRestore" ms later (default 500, 0 never).
//   "KeysOnly": key presses only, for targets that ignore Unicode
//        characters (AltGr as Ctrl+Alt, dead keys with Space, else Alt
//        codes of the numeric keypad).

#include <cstdint>
#include <optional>
#include <string>

enum class TTypingMethod { Keys, Paste, KeysOnly };

inline constexpr uint32_t kMaxPasteRestoreMs = 600000;

// The method a value names (case does not matter); Keys for an empty value
// and for one that names none (SettingsProblems tells about those).
TTypingMethod TypingMethodFromSetting(const std::string& text);
// "TypingMethod must be Keys, Paste or KeysOnly, not \"Typed\"".
std::optional<std::string> TypingMethodProblem(const std::string& text);
// "PasteRestore must be 0 to 600000 milliseconds, not -1".
std::optional<std::string> PasteRestoreTimeProblem(int64_t ms);
