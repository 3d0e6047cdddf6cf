/*
 * Wraps the ANSI Win32 registry calls around one current key, which OpenKey replaces and the value
 * methods work on. Typed reads go through Query and typed writes through Write, so without an open
 * key reads give their empty or default result and writes throw. Failures that are recorded go to
 * lastError_, which a later success does not clear.
 */
#include "components/serial/registry_win.h"

#include <cstring>

namespace {

std::string InvalidType(const std::string& name)
{
    return "Invalid data type for '" + name + "'";
}

std::string FailedToSet(const std::string& name)
{
    return "Failed to set data for '" + name + "'";
}

} // namespace

TRegistry::TRegistry(HKEY root) : root_(root) {}

TRegistry::~TRegistry()
{
    CloseKey();
}

void TRegistry::SetRootKey(HKEY root)
{
    // Has to go before the change of root: the open key and its path belong to the old one, and
    // relative names would still resolve under it.
    CloseKey();
    root_ = root;
}

// Picks the key a name is resolved against. With "Software" open, "App" is looked up below it, but
// "\App" below the root; one leading backslash is removed.
HKEY TRegistry::BaseFor(const std::string& key, std::string& relative) const
{
    if (!key.empty() && key.front() == '\\') {
        relative = key.substr(1);
        return root_;
    }
    relative = key;
    return current_ ? current_ : root_;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    std::string relative;
    const HKEY base = BaseFor(key, relative);
    HKEY opened = nullptr;
    LONG rc;
    if (canCreate)
        rc = RegCreateKeyExA(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access, nullptr,
                             &opened, nullptr);
    else
        rc = RegOpenKeyExA(base, relative.c_str(), 0, Access, &opened);
    // On failure the earlier key stays open and current, with its path.
    if (rc != ERROR_SUCCESS) {
        lastError_ = rc;
        return false;
    }
    const std::string path =
        (base == root_ || currentPath_.empty()) ? relative : currentPath_ + "\\" + relative;
    // The old key is closed only now because base may be that very key and path was built from
    // currentPath_, which CloseKey clears: "Software" open and "App" asked for give
    // "Software\App".
    CloseKey();
    current_ = opened;
    currentPath_ = path;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    // OpenKey reads its rights from the public Access field, so the caller's value is swapped out
    // and put back, whether the open succeeds or not.
    const REGSAM saved = Access;
    Access = KEY_READ;
    const bool ok = OpenKey(key, false);
    Access = saved;
    return ok;
}

bool TRegistry::KeyExists(const std::string& key)
{
    std::string relative;
    const HKEY base = BaseFor(key, relative);
    HKEY probe = nullptr;
    // Probes through a handle of its own, so the current key and lastError_ stay as they were.
    const LONG rc = RegOpenKeyExA(base, relative.c_str(), 0, KEY_READ, &probe);
    if (rc != ERROR_SUCCESS) return false;
    RegCloseKey(probe);
    return true;
}

bool TRegistry::DeleteKey(const std::string& key)
{
    std::string relative;
    const HKEY base = BaseFor(key, relative);
    // An empty relative path, from "" or a lone backslash, means the base itself; refusing it
    // protects the current key or the whole root from deletion.
    if (relative.empty()) return false;
    const LONG rc = RegDeleteTreeA(base, relative.c_str());
    if (rc != ERROR_SUCCESS) {
        lastError_ = rc;
        return false;
    }
    // What counts is that the key is gone. If the tree call has already removed the key itself,
    // this delete fails and KeyExists decides.
    return RegDeleteKeyA(base, relative.c_str()) == ERROR_SUCCESS || !KeyExists(key);
}

void TRegistry::CloseKey()
{
    if (current_) {
        RegCloseKey(current_);
        current_ = nullptr;
    }
    currentPath_.clear();
}

// Fetches type and raw bytes of a value. False covers a missing value, no open key and any other
// failure alike; only lastError_ tells them apart.
bool TRegistry::Query(const std::string& name, DWORD& type, std::vector<uint8_t>& data)
{
    data.clear();
    type = REG_NONE;
    if (!current_) {
        lastError_ = ERROR_INVALID_HANDLE;
        return false;
    }
    // The value may grow between the two calls; try again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        LONG rc = RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS) {
            lastError_ = rc;
            return false;
        }
        data.resize(size);
        rc = RegQueryValueExA(current_, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(),
                              &size);
        // The next pass asks for the size afresh; after four passes the read gives up with
        // ERROR_MORE_DATA.
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) {
            lastError_ = rc;
            return false;
        }
        // The value may also have shrunk between the calls: 10 bytes announced and 6 read leave 6,
        // not 4 stale ones at the end.
        data.resize(size);
        return true;
    }
    lastError_ = ERROR_MORE_DATA;
    return false;
}

// The one way out for all typed writes. A missing current key is treated like a failed call, so a
// write throws where a read would return quietly.
void TRegistry::Write(const std::string& name, DWORD type, const void* data, DWORD size)
{
    const LONG rc =
        current_ ? RegSetValueExA(current_, name.c_str(), 0, type, static_cast<const BYTE*>(data), size)
                 : static_cast<LONG>(ERROR_INVALID_HANDLE);
    if (rc != ERROR_SUCCESS) {
        lastError_ = rc;
        throw ERegistryException(FailedToSet(name));
    }
}

bool TRegistry::ValueExists(const std::string& name)
{
    if (!current_) return false;
    return RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

int TRegistry::GetDataSize(const std::string& name)
{
    // -1 keeps a missing value apart from an existing one without data, which gives 0.
    if (!current_) return -1;
    DWORD size = 0;
    const LONG rc = RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, &size);
    if (rc != ERROR_SUCCESS) {
        lastError_ = rc;
        return -1;
    }
    return static_cast<int>(size);
}

DWORD TRegistry::GetDataType(const std::string& name)
{
    DWORD type = REG_NONE;
    if (!current_ ||
        RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return REG_NONE;
    // A value can itself be stored as REG_NONE, so that result alone does not prove the value is
    // missing; ValueExists does.
    return type;
}

std::vector<std::string> TRegistry::GetValueNames()
{
    std::vector<std::string> names;
    if (!current_) return names;
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyA(current_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    // Sized from the longest name at this moment, with room for the terminating zero; a longer
    // name added since is met by the growth below.
    std::vector<char> buffer(longest + 2);
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(buffer.size());
        const LONG rc =
            RegEnumValueA(current_, i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {
            buffer.resize(buffer.size() * 2 + 256);
            // Cancels the loop's ++i so that the same index is tried with the larger buffer. At
            // index 0 the unsigned counter wraps down and back to 0.
            --i;
            continue;
        }
        // The end of the values and any other error both stop here, so the list may hold only the
        // names read so far.
        if (rc != ERROR_SUCCESS) break;
        names.emplace_back(buffer.data(), length);
    }
    return names;
}

bool TRegistry::DeleteValue(const std::string& name)
{
    if (!current_) return false;
    const LONG rc = RegDeleteValueA(current_, name.c_str());
    if (rc != ERROR_SUCCESS) lastError_ = rc;
    return rc == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name)
{
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
    if (!Query(name, type, data)) return std::string();
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        if (data.empty()) return std::string();
        throw ERegistryException(InvalidType(name));
    }
    std::string text(data.begin(), data.end());
    // Stored strings may or may not carry their terminating zero: the 5 bytes of "COM5" with it
    // and the 4 without it both read as "COM5".
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    // The extra byte stores the terminating zero, so "COM5" is written as 5 bytes.
    Write(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    Write(name, REG_EXPAND_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

std::vector<std::string> TRegistry::ReadStringList(const std::string& name)
{
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
    if (!Query(name, type, data)) return {};
    if (type != REG_MULTI_SZ && type != REG_SZ && type != REG_EXPAND_SZ) {
        if (data.empty()) return {};
        throw ERegistryException(InvalidType(name));
    }
    std::vector<std::string> list;
    // Each string ends with a zero byte and the list with an empty string;
    // data written without its last zero bytes ends all the same.
    size_t at = 0;
    // For the bytes A 0 B C 0 0, at goes 0, 2, 5: "A" and "BC" are added, then end equals at and
    // the list ends.
    while (at < data.size()) {
        size_t end = at;
        while (end < data.size() && data[end] != 0) ++end;
        if (end == at) break;
        list.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(end));
        if (type != REG_MULTI_SZ) break;
        at = end + 1;
    }
    return list;
}

void TRegistry::WriteStringList(const std::string& name, const std::vector<std::string>& value)
{
    std::string data;
    for (const std::string& item : value) {
        const std::string text = item.substr(0, item.find('\0'));
        // An empty string inside the data would read as the end of the list and hide those after
        // it.
        if (text.empty()) continue;
        data += text;
        data += '\0';
    }
    // Closes the list: "A" and "BC" become the six bytes A 0 B C 0 0.
    data += '\0';
    if (data.size() == 1) data += '\0'; // an empty list: one empty string and the end
    Write(name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size()));
}

int32_t TRegistry::ReadInteger(const std::string& name, int32_t def)
{
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
    if (!Query(name, type, data)) return def;
    // def stands in only when Query fails; a value that exists with another type or length throws
    // instead.
    if (type != REG_DWORD || data.size() != sizeof(DWORD)) throw ERegistryException(InvalidType(name));
    DWORD value = 0;
    // Copied bytewise, as the byte buffer is not to be read through a DWORD pointer.
    memcpy(&value, data.data(), sizeof value);
    return static_cast<int32_t>(value);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    // The bits are kept, so -1 is stored as 0xFFFFFFFF and ReadInteger gives -1 back.
    const DWORD raw = static_cast<DWORD>(value);
    Write(name, REG_DWORD, &raw, sizeof raw);
}

int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int size)
{
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
    if (!Query(name, type, data)) return 0;
    // A negative size is tested before the cast, which would turn it into a huge limit. Data too
    // large throws before anything is copied, so buffer is never partly filled.
    if ((type != REG_BINARY && type != REG_NONE) || size < 0 || data.size() > static_cast<size_t>(size))
        throw ERegistryException(InvalidType(name));
    if (!data.empty()) memcpy(buffer, data.data(), data.size());
    return static_cast<int>(data.size());
}

std::vector<uint8_t> TRegistry::ReadBinaryData(const std::string& name)
{
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
    if (!Query(name, type, data)) return {};
    if (type != REG_BINARY && type != REG_NONE) throw ERegistryException(InvalidType(name));
    return data;
}

void TRegistry::WriteBinaryData(const std::string& name, const void* data, int size)
{
    // Cast to DWORD, -1 would ask for 4294967295 bytes to be read from data.
    if (size < 0) throw ERegistryException(FailedToSet(name));
    Write(name, REG_BINARY, data, static_cast<DWORD>(size));
}
