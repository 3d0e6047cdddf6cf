#pragma once
// The "Sent: " log line that reports what a packet typed, and the note of
// what its typing left out, which the Options window's Try it shows too.

#include <cstddef>
#include <string>

// "Sent: " with the packet's bytes as they came and the end key string,
// followed by what was left out: " (1 control character not typed)" or
// " (n control characters not typed)", and the bytes not valid in the
// device's encoding, notValid naming it (" (2 bytes not valid UTF-8, not
// typed)"); both in one pair of parentheses, parted by "; ".
// withoutKey: characters typed by key presses only that had no key and no
// Alt code (" (1 character without a key, not typed)"). pasted: "Sent
// (pasted): ". rule: the rule that shaped the packet ("Sent (rule 2): ",
// "Sent (rule 2, pasted): "), 0 for none.
std::string SentLogLine(const std::string& text, size_t controlsNotTyped, size_t invalidBytes = 0,
                        const std::string& notValid = "", size_t withoutKey = 0, bool pasted = false,
                        size_t rule = 0);
// The part in parentheses with its blank in front, or "" when nothing was
// left out.
std::string NotTypedNotes(size_t controlsNotTyped, size_t invalidBytes, const std::string& notValid,
                          size_t withoutKey = 0);
