// What a user sees in the properties of SerWedge.exe: the texts of its
// version resource, and the same version in its fixed part.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_version.h"
#include "tools/testsupport/host_path.h"

namespace {

// SetUp reads the whole version resource into block, and Text looks the texts up inside it, so
// block must stay filled and unmoved while a queried pointer is in use.
class VersionResource : public testing::Test {
protected:
    void SetUp() override
    {
        file = HostPathToWindows(SERWEDGE_EXE);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
        // Zero means that the size could not be read, as when the file is missing or has no
        // version resource.
        ASSERT_GT(size, 0u) << file;
        block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
    }

    // The text of name in the language and code page the resource lists.
    std::string Text(const std::string& name)
    {
        // Laid over the resource's own bytes: two 16-bit words in this order. Only the first pair
        // of the list is used.
        struct Translation {
            WORD language;
            WORD codePage;
        };
        Translation* translation = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                            reinterpret_cast<void**>(&translation), &length) ||
            length < sizeof(Translation))
            return "(no translation)";
        char path[128];
        // Language 0x0409 and code page 0x04b0, for example, give
        // \StringFileInfo\040904b0\ProductName; each number needs its four digits, leading zeros
        // included.
        snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                 translation->codePage, name.c_str());
        char* text = nullptr;
        if (!VerQueryValueA(block.data(), path, reinterpret_cast<void**>(&text), &length) || !text)
            return "(none)";
        // Copied, since text points into block.
        return std::string(text);
    }

    std::string file;
    std::vector<char> block;
};

TEST_F(VersionResource, NamesTheProductItsMakerAndItsCopyright)
{
    EXPECT_EQ(Text("ProductName"), "SerWedge");
    EXPECT_EQ(Text("CompanyName"), "Tevrin");
    EXPECT_EQ(Text("FileDescription"), "SerWedge: serial port data typed as keyboard input");
    EXPECT_EQ(Text("LegalCopyright"), "Copyright (c) 2026 Tevrin");
    EXPECT_EQ(Text("OriginalFilename"), "SerWedge.exe");
}

TEST_F(VersionResource, TextVersionsMatchTheFixedVersion)
{
    // Both texts are compared with the fixed version, so a version raised in only one place fails
    // here.
    const std::string fixed = GetFileVersionText(file);
    ASSERT_FALSE(fixed.empty());
    EXPECT_EQ(Text("FileVersion"), fixed);
    EXPECT_EQ(Text("ProductVersion"), fixed);
}

} // namespace
