#pragma once
// Registry access through one object: a
// root key (HKEY_CURRENT_USER by default), one current key opened with
// OpenKey and closed with CloseKey (or by the destructor), and typed reads
// and writes of its values. Callers open and close the key within one
// operation; an object is not meant to be kept open.
//
// Reads: a missing value reads as empty (strings, lists), the default
// (integers) or 0 bytes (binary data). A value of another type raises ERegistryException
// "Invalid data type for '<name>'" (for strings: only when the value is not
// empty). Failed writes raise "Failed to set data for '<name>'".

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "components/core/sysutils.h"

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry {
public:
    explicit TRegistry(HKEY root = HKEY_CURRENT_USER);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return root_; }
    // Closes the current key first.
    void SetRootKey(HKEY root);
    // Access asked for by OpenKey (OpenKeyReadOnly always asks for KEY_READ).
    REGSAM Access = KEY_READ | KEY_WRITE;

    HKEY CurrentKey() const { return current_; }
    const std::string& CurrentPath() const { return currentPath_; }
    // The Win32 error code of the last failed registry call (0 when none).
    LONG LastError() const { return lastError_; }

    // Opens key under the root (or under the current key when one is open
    // and key does not begin with a backslash), creating it when canCreate
    // is true. True when the key is now the current key.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    bool KeyExists(const std::string& key);
    // Deletes key with all its subkeys and values.
    bool DeleteKey(const std::string& key);
    void CloseKey();

    bool ValueExists(const std::string& name);
    // Size of the value's data in bytes; -1 when it does not exist.
    int GetDataSize(const std::string& name);
    // REG_SZ, REG_BINARY, ...; REG_NONE when the value does not exist.
    DWORD GetDataType(const std::string& name);
    std::vector<std::string> GetValueNames();
    bool DeleteValue(const std::string& name);

    // REG_SZ or REG_EXPAND_SZ (not expanded); ends at the first NUL.
    std::string ReadString(const std::string& name);
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    // REG_MULTI_SZ: its strings up to the first empty one; a REG_SZ or
    // REG_EXPAND_SZ value is a list of its one string (none when empty).
    std::vector<std::string> ReadStringList(const std::string& name);
    // REG_MULTI_SZ of the strings; empty strings cannot be stored in one and
    // are left out, as is anything from a zero byte on in a string.
    void WriteStringList(const std::string& name, const std::vector<std::string>& value);
    // REG_DWORD; def when the value does not exist.
    int32_t ReadInteger(const std::string& name, int32_t def = 0);
    void WriteInteger(const std::string& name, int32_t value);
    // REG_BINARY (or REG_NONE) data of at most size bytes into buffer; the
    // number of bytes read, 0 when the value does not exist. Raises "Invalid
    // data type" for another type or for data larger than the buffer.
    int ReadBinaryData(const std::string& name, void* buffer, int size);
    std::vector<uint8_t> ReadBinaryData(const std::string& name);
    void WriteBinaryData(const std::string& name, const void* data, int size);

private:
    bool Query(const std::string& name, DWORD& type, std::vector<uint8_t>& data);
    void Write(const std::string& name, DWORD type, const void* data, DWORD size);
    HKEY BaseFor(const std::string& key, std::string& relative) const;

    HKEY root_;
    HKEY current_ = nullptr;
    std::string currentPath_;
    LONG lastError_ = 0;
};
