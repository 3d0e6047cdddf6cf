// Integrity levels through the process tokens: our own, and that of the
// process owning the foreground window, opened with the least access that
// still lets a medium-level program read an elevated program's token.

#include "app/delivery/window_integrity_win.h"

#include <windows.h>

#include <vector>

namespace {

// The level is the last number of the SID in the token's integrity label, 8192 for the medium
// level S-1-16-8192. A step that fails gives nullopt, so an unknown level is not mistaken for a
// low one.
std::optional<uint32_t> TokenIntegrityLevelOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
    DWORD size = 0;
    // The SID makes the label's length vary, so this call without a buffer is expected to fail and
    // only tells the size. If it tells none, size stays 0 and the read is skipped.
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    std::optional<uint32_t> level;
    if (size >= sizeof(TOKEN_MANDATORY_LABEL)) {
        std::vector<unsigned char> buffer(size);
        auto* label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data());
        if (GetTokenInformation(token, TokenIntegrityLevel, label, size, &size) && label->Label.Sid &&
            IsValidSid(label->Label.Sid)) {
            const UCHAR count = *GetSidSubAuthorityCount(label->Label.Sid);
            // Without the test a SID with no sub-authorities would make the index -1.
            if (count > 0) level = *GetSidSubAuthority(label->Label.Sid, count - 1);
        }
    }
    CloseHandle(token);
    return level;
}

class TWindowsIntegrity final : public TWindowIntegrity {
public:
    void* ForegroundWindow() override { return GetForegroundWindow(); }

    std::optional<uint32_t> OwnIntegrityLevel() override
    {
        return TokenIntegrityLevelOf(GetCurrentProcess());
    }

    std::optional<uint32_t> WindowIntegrityLevel(void* window) override
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(static_cast<HWND>(window), &pid);
        // The pid keeps its 0 when the window no longer exists.
        if (pid == 0) return std::nullopt;
        // Our own process needs no OpenProcess: its pseudo handle serves, and that one needs no
        // closing.
        if (pid == GetCurrentProcessId()) return OwnIntegrityLevel();
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process) return std::nullopt;
        const std::optional<uint32_t> level = TokenIntegrityLevelOf(process);
        CloseHandle(process);
        return level;
    }
};

} // namespace

std::unique_ptr<TWindowIntegrity> MakeWindowsIntegrity()
{
    return std::make_unique<TWindowsIntegrity>();
}
