/*
 * Creates named mutexes and events under a security descriptor built from the current user's SID,
 * so that the user's instances at different integrity levels can open the same object. Both public
 * functions pass their create call as a lambda to CreateShared, which builds the descriptor, tries
 * it, falls back to the system's default and frees it. The create call's last error is carried
 * past the clean-up, because callers tell from it whether the object already existed.
 */
#include "app/instance/shared_mutex_win.h"

#include <sddl.h>

#include <vector>

#include "app/instance/instance_guard.h"

namespace {

// The SID of the process's user as text; empty when it cannot be read.
std::string UserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // With no buffer this call only reports the size needed; the second one reads the data.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size ? size : 1);
    std::string text;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        char* sid = nullptr;
        if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

// create with the shared objects' descriptor, else with the default one.
template <class TCreate>
HANDLE CreateShared(TCreate create)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::string sid = UserSid();
    if (!sid.empty())
        ConvertStringSecurityDescriptorToSecurityDescriptorA(SharedObjectSddl(sid).c_str(), SDDL_REVISION_1,
                                                             &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE object = create(descriptor ? &attributes : nullptr);
    // Read at once, before another call can overwrite it.
    const DWORD error = GetLastError();
    if (!object && descriptor) {
        // A label the system would not take: the default descriptor then.
        object = create(nullptr);
    } else {
        SetLastError(error);
    }
    if (descriptor) {
        // LocalFree may change the last error, so the create call's is kept around it.
        const DWORD kept = GetLastError();
        LocalFree(descriptor);
        SetLastError(kept);
    }
    return object;
}

} // namespace

HANDLE CreateSharedMutex(const std::string& name, bool initialOwner)
{
    return CreateShared([&](SECURITY_ATTRIBUTES* attributes) {
        return CreateMutexA(attributes, initialOwner ? TRUE : FALSE, name.c_str());
    });
}

HANDLE CreateSharedEvent(const std::string& name)
{
    return CreateShared(
        [&](SECURITY_ATTRIBUTES* attributes) { return CreateEventA(attributes, TRUE, FALSE, name.c_str()); });
}
