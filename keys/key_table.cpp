/*
 * Finds a key's code by binary search in a table whose strict name order is checked at compile
 * time, so a duplicate name fails the build.
 */
#include "keys/key_table.h"

#include <algorithm>

namespace {

constexpr bool SortedByName()
{
    for (size_t i = 1; i < NamedKeyTable.size(); ++i)
        if (!(NamedKeyTable[i - 1].Name < NamedKeyTable[i].Name)) return false;
    return true;
}
static_assert(SortedByName(), "the binary search needs the names in ascending byte order");

} // namespace

ShiftedKey LookupNamedKey(std::string_view name)
{
    // std::string_view compares like memcmp: unsigned bytes, shorter prefix first.
    const auto row = std::lower_bound(NamedKeyTable.begin(), NamedKeyTable.end(), name,
                                      [](const TNamedKey& r, std::string_view n) { return r.Name < n; });
    // lower_bound stops at the first name not below the one asked for: "F" lands on "F1".
    if (row == NamedKeyTable.end() || row->Name != name) return kNoKey;
    return row->Code;
}
