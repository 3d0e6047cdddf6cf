#pragma once
// The log lines of a packet whose typing did not go as asked.

#include <string>

class ETypingStopped;
enum class TPasteRefusal;

// "Typing stopped after 5 of 13 characters: the input was blocked; not
// typed: 6789012{ENTER}" (characters beyond Latin-1 shown as '?').
std::string TypingStoppedLogLine(const ETypingStopped& stopped);

// "Not typed: the window closed after 8 of 14 characters: 33931{enter}":
// the rest of a packet given up while it stood still, and why.
std::string NotTypedLine(const std::string& why, const ETypingStopped& stopped);

// "Not typed: the window did not paste within 5 s: 12345{enter}": a pasted
// text that its window never took, and the rest of its packet.
std::string NotPastedLine(const ETypingStopped& stopped);

// Why packets go by keys while the clipboard cannot be used.
std::string PasteRefusalLine(TPasteRefusal refusal);
