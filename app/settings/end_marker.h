#pragma once
// The end-of-packet marker field: the user writes the marker as hexadecimal
// digit pairs ("0D0A" for carriage return, line feed); these routines turn
// that text into the marker bytes and filter what may be typed into it.

#include <string>

// "0D0A" -> "13,10". An odd number of digits gets a "0" in front. A pair
// that is not two hexadecimal digits raises EConvertError with the message
// "'$<pair>' is not a valid integer value".
std::string HexToDecList(const std::string& hex);

// "13,10" -> "\r\n": each comma-separated item's integer value (0 when the
// item is not a number), low 8 bits, as one character. "" -> "".
std::string DecListToChars(const std::string& list);

// The marker bytes for the field's text; raises as HexToDecList.
std::string EndMarkerFromHex(const std::string& hex);

// Key filter of the field, for each typed character: a to f become upper
// case; hex digits and backspace pass; anything else becomes 0 (discarded).
// Keys that produce no character (arrows, Delete, Home, End) never reach it.
void FilterEndMarkerKey(char& key);
