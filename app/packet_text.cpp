#include "packet_text.h"

#include "keys/sendkeys.h"

namespace {

template <class Char>
bool IsBlankOrControl(Char c)
{
    return static_cast<std::make_unsigned_t<Char>>(c) <= 32;
}

template <class Text>
Text Trimmed(std::basic_string_view<typename Text::value_type> data)
{
    size_t first = 0;
    size_t last = data.size();
    while (first < last && IsBlankOrControl(data[first])) ++first;
    while (last > first && IsBlankOrControl(data[last - 1])) --last;
    return Text(data.substr(first, last - first));
}

} // namespace

std::string TrimPacketText(const std::string& data)
{
    return Trimmed<std::string>(data);
}

std::u16string TrimPacketText(std::u16string_view text)
{
    return Trimmed<std::u16string>(text);
}

std::u16string WithoutUntypedControls(std::u16string_view text, size_t& removed)
{
    std::u16string kept;
    kept.reserve(text.size());
    removed = 0;
    for (const char16_t c : text) {
        if (IsUntypedControlCharacter(c))
            ++removed;
        else
            kept += c;
    }
    return kept;
}
