/*
 * Writes small settings files under /tmp, reads them with ReadIniFile and compares entries, line
 * numbers and problems. Entries flattens a document into one string, so a single comparison covers
 * the sections, their order, names and values. A missing file gives no document, while a path that
 * exists but cannot be read gives a document holding a problem.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/settings/ini_file_linux.h"

namespace {

std::string TempFile(const std::string& text)
{
    // mkstemp replaces the X's in place and creates the file, so path must be a writable array;
    // the caller unlinks the file.
    char path[] = "/tmp/serwedge-ini-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // test reads the file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string Entries(const TIniDocument& document)
{
    std::string out;
    for (const TIniSection& section : document.Sections) {
        out += "[" + section.Name + "]";
        for (const TIniEntry& entry : section.Entries)
            out += std::to_string(entry.Line) + ":" + entry.Name + "=" + entry.Value + ";";
    }
    return out;
}

} // namespace

TEST(IniFileLinux, EntriesBySectionWithTheirLinesAndRepeatedKeysKept)
{
    const std::string path = TempFile("; the scanner at the dock\n"
                                      "EOP_In = 0D0A\n"
                                      "Translate = 1D={F8}\n"
                                      "Translate = 04=\n"
                                      "\n"
                                      "[profile Scale]\n"
                                      "# the scale\n"
                                      "Port = /dev/ttyUSB1 ; its by-id name changes\n"
                                      "[profile Other]\n"
                                      "KeyDelay=5\n"
                                      "[profile Scale]\n"
                                      "Line = 9600 7E1\n");
    const std::optional<TIniDocument> document = ReadIniFile(path);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->Problems.empty()) << document->Problems.front();
    EXPECT_EQ(Entries(*document), "[]2:EOP_In=0D0A;3:Translate=1D={F8};4:Translate=04=;"
                                  "[profile Other]10:KeyDelay=5;"
                                  "[profile Scale]8:Port=/dev/ttyUSB1;12:Line=9600 7E1;");
    unlink(path.c_str());
}

TEST(IniFileLinux, LinesThatCannotBeReadAreToldAndLeftOut)
{
    // The line has 309 characters. It must count as one line, or the numbers 3 and 4 expected
    // below would shift.
    const std::string longLine = "Filter = " + std::string(300, 'a') + "\n";
    const std::string path = TempFile("EOP_In = 0D\n" + longLine + "what is this\nEOP_Out = {tab}\n");
    const std::optional<TIniDocument> document = ReadIniFile(path);
    ASSERT_TRUE(document);
    // Nothing of the long line is read as a value of its own.
    EXPECT_EQ(Entries(*document), "[]1:EOP_In=0D;4:EOP_Out={tab};");
    EXPECT_EQ(document->Problems,
              (std::vector<std::string>{path + " line 2: the line is too long",
                                        path + " line 3: not a setting (NAME = VALUE) nor a section ([profile NAME])"}));
    unlink(path.c_str());
}

TEST(IniFileLinux, MissingFileIsNoDocumentAndOneThatCannotBeReadIsAProblem)
{
    EXPECT_FALSE(ReadIniFile("/tmp/serwedge-no-such-dir/serwedge.conf"));
    const std::optional<TIniDocument> folder = ReadIniFile("/tmp");
    ASSERT_TRUE(folder);
    ASSERT_EQ(folder->Problems.size(), 1u);
    // rfind from position 0 tests for a prefix, so the reason that follows is left open.
    EXPECT_EQ(folder->Problems[0].rfind("/tmp cannot be read", 0), 0u) << folder->Problems[0];
}
