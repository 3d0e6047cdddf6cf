#pragma once
// A set of byte values (0 to 255), as a pattern's classes and the matcher's
// first-byte test use it.

#include <cstdint>

class TByteSet {
public:
    bool Has(uint8_t b) const { return (bits_[b >> 6] >> (b & 63)) & 1; }
    void Add(uint8_t b) { bits_[b >> 6] |= uint64_t{1} << (b & 63); }
    void AddRange(uint8_t first, uint8_t last)
    {
        for (unsigned b = first; b <= last; ++b) Add(static_cast<uint8_t>(b));
    }
    void Add(const TByteSet& other)
    {
        for (int i = 0; i < 4; ++i) bits_[i] |= other.bits_[i];
    }
    void Invert()
    {
        for (auto& word : bits_) word = ~word;
    }
    bool Empty() const { return (bits_[0] | bits_[1] | bits_[2] | bits_[3]) == 0; }
    int Count() const
    {
        int n = 0;
        for (auto word : bits_) n += __builtin_popcountll(word);
        return n;
    }
    // The smallest byte of the set; the set must not be empty.
    uint8_t First() const
    {
        for (int i = 0; i < 4; ++i)
            if (bits_[i]) return static_cast<uint8_t>(i * 64 + __builtin_ctzll(bits_[i]));
        return 0;
    }
    bool operator==(const TByteSet&) const = default;

private:
    uint64_t bits_[4] = {};
};
