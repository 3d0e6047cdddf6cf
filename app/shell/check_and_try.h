#pragma once
// What "serwedge --check" and "serwedge --try TEXT" tell: the settings'
// problems, each on a line of its own, and what a packet would type, as the
// Options window's Try it shows it.

#include <string>
#include <vector>

#include "app/settings/ini_layers.h"
#include "keys/code_pages.h"

// One line per problem of the files and their values, in the order the
// program tells them at start (files, values, the port, the shaping,
// the encoding, the end key, the target rule, no device), each once.
std::vector<std::string> SettingsCheckLines(const TIniLoaded& loaded, TCodePages& pages);

// "Set by your administrator: KeyDelay, Port"; empty when the policy sets
// nothing.
std::string EnforcedLine(const TIniLoaded& loaded);

// The line of Try it for the packet text ("\xHH" a byte): "Types: ...",
// "Ignored: ...", "Not valid: ...", "Nothing to type: ...", in UTF-8.
std::string TryLine(const TSettings& settings, const std::string& text, TCodePages& pages);
