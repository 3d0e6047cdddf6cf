#pragma once
// "Translate": bytes of a packet typed as key strings, one line per byte,
// "HH=KEYSTRING" (HH two hexadecimal digits, either case; the key string in
// the language of the end key, taken as written after the '=', so that it
// may begin or end with a blank). An empty key string drops the byte.
// Blank lines are skipped.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TTranslateTable {
public:
    // The table of the lines; on the first bad line, nothing and, in
    // problem, what is wrong with it ("line 2: 1G is not a hexadecimal
    // byte", "line 3: \"{ENTR}\" names no key": the key string is read as
    // typing reads it).
    static std::optional<TTranslateTable> Parse(const std::vector<std::string>& lines, std::string& problem);

    // The key string for a byte, or nullptr when the byte is not translated.
    const std::string* KeysFor(uint8_t byte) const { return has_[byte] ? &keys_[byte] : nullptr; }
    bool Empty() const { return count_ == 0; }

private:
    std::array<std::string, 256> keys_;
    std::array<bool, 256> has_{};
    int count_ = 0;
};
