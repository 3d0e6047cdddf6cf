#pragma once
// The program that the Windows tests start is the file users download:
// SerWedge.exe as the win64 archive holds it, unpacked with the archive's
// SHA256SUMS by scripts/shipped-program.sh (a CTest fixture). Before a test
// starts it, the file is held against the sum the archive lists for it, so
// that a test pointed at any other build of the program fails at once
// instead of testing something that is not shipped.

#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/testsupport/host_path.h"

// Lower-case hex SHA-256 of the file's bytes; empty when it cannot be read.
inline std::string Sha256OfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return {};
    std::string hex;
    HCRYPTHASH hash = 0;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
        BYTE value[32];
        DWORD length = sizeof value;
        if (CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                          0) &&
            CryptGetHashParam(hash, HP_HASHVAL, value, &length, 0) && length == sizeof value) {
            char digit[3];
            for (BYTE b : value) {
                std::snprintf(digit, sizeof digit, "%02x", b);
                hex += digit;
            }
        }
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return hex;
}

// Empty when the file at program is the SerWedge.exe that the sums file
// (SHA256SUMS, "<sum>  <name>" lines) lists; otherwise what is wrong. Both
// are paths of the host or of Windows.
inline std::string CheckShippedProgram(const std::string& program, const std::string& sums)
{
    std::ifstream in(HostPathToWindows(sums));
    if (!in) return "no " + sums + ": the program was not unpacked from the win64 archive";
    std::string listed;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() == 64 + 2 + 12 && line.compare(64, 14, "  SerWedge.exe") == 0)
            listed = line.substr(0, 64);
    }
    if (listed.empty()) return sums + " lists no SerWedge.exe";
    const std::string actual = Sha256OfFile(HostPathToWindows(program));
    if (actual.empty()) return "cannot read " + program;
    if (actual != listed)
        return program + " is not the SerWedge.exe of the win64 archive: its SHA-256 is " + actual +
               ", the archive's " + listed;
    return {};
}
