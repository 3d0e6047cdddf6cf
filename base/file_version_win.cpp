#include "base/file_version.h"

#include <windows.h>

#include <vector>

bool GetFileVersionNumbers(const std::string& fileName, uint16_t& major, uint16_t& minor, uint16_t& release,
                           uint16_t& build)
{
    major = minor = release = build = 0;
    bool result = false;
    try {
        DWORD ignored = 0;
        // Size 0 means no version resource or no such file.
        DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &ignored);
        std::vector<unsigned char> block(size, 0);
        if (size == 0) return false;
        // Its result is not needed: a failed read leaves the block zero-filled,
        // and the query below then finds no fixed info.
        GetFileVersionInfoA(fileName.c_str(), 0, size, block.data());
        void* fixed = nullptr;
        UINT fixedLength = 0;
        // "\\" asks for the root block. The pointer returned lies inside block, so the numbers are
        // copied out while block is alive.
        if (VerQueryValueA(block.data(), "\\", &fixed, &fixedLength) && fixed != nullptr &&
            fixedLength >= sizeof(VS_FIXEDFILEINFO)) {
            const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
            // Each DWORD packs two numbers: 0x00010002 gives major 1 and minor 2.
            major = HIWORD(info->dwFileVersionMS);
            minor = LOWORD(info->dwFileVersionMS);
            release = HIWORD(info->dwFileVersionLS);
            build = LOWORD(info->dwFileVersionLS);
            result = true;
        }
    } catch (...) {
        major = minor = release = build = 0;
        result = false;
    }
    return result;
}

std::string GetFileVersionText(const std::string& fileName)
{
    uint16_t major = 0, minor = 0, release = 0, build = 0;
    if (!GetFileVersionNumbers(fileName, major, minor, release, build)) return std::string();
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) + "." +
           std::to_string(build);
}
