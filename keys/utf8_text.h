#pragma once
// UTF-16 text as UTF-8, for what the Linux program writes (its terminal,
// its log and X11 speak UTF-8). A surrogate pair becomes its character; a
// lone surrogate becomes U+FFFD, as it stands for no character.

#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
