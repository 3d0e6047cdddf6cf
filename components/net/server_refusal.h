#pragma once
// What a device server says when it will not serve a connection. Servers
// that serve one client at a time take the connection, send a line and
// close it at once: "Port already in use" (with CR LF or LF CR), "Port's
// device already in use", "Port's device failed open", or nothing at all.
// Such a connection is a refusal, never device data: its words are told,
// not typed.

#include <string>

// Whether the bytes held so far may be the start of such a line, so that
// the close that follows it is worth waiting for a little longer.
bool MayBeRefusalWords(const std::string& held);

// The words to tell of a refusal: the first line of what the server sent,
// without its line end, blanks at either end and bytes that are not
// printable ASCII (which it never sends in these lines), at most
// kMaxRefusalWords characters; empty when it said nothing readable.
std::string RefusalWords(const std::string& held);

inline constexpr size_t kMaxRefusalWords = 80;
