/*
 * Checks how JournalPriority rates a line, how JournalLine marks it, and how TJournalLog sends
 * lines both to a stream and to the file. The last test puts a memory stream in place of standard
 * error and compares what it captured with the file's bytes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "components/log/journal_priority.h"
#include "components/log/log_file_linux.h"

TEST(JournalPriority, ErrorsAndWarningsStandOutFromTheRest)
{
    struct Case {
        const char* text;
        TDetailLevel level;
        int priority;
    };
    // Mostly the text decides, but the level counts too: "Timeout" is 7 at dlDebug and 6 at
    // dlSimple, while "Sent: 12345{enter}" stays 6 even at dlDebug.
    const Case cases[] = {
        {"FATAL: Typing stopped after 5 of 13 characters", dlDebug, 3},
        {"Error when save log file: /x/serwedge.log", dlSimple, 3},
        {"Cannot open /dev/ttyUSB0: Permission denied", dlSimple, 3},
        {"Port /dev/ttyUSB0 lost", dlSimple, 4},
        {"Connection to scale-1:4001 lost", dlSimple, 4},
        {"Not typed: the window closed after 8 of 14 characters: 33931{enter}", dlSimple, 4},
        {"Dropped: 4096 bytes without an end of packet", dlSimple, 4},
        {"Waiting: the workstation is locked", dlSimple, 4},
        {"scale-1:4001 refused the connection (busy or closed)", dlSimple, 4},
        {"Port /dev/ttyUSB0 opened again", dlSimple, 6},
        {"Sent: 12345{enter}", dlDebug, 6},
        {"Sent: lost", dlSimple, 4}, // what the line says, not where from
        {"Timeout", dlDebug, 7},
        {"Timeout", dlSimple, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(JournalPriority(c.text, c.level), c.priority) << c.text;
}

TEST(JournalPriority, LineCarriesItsPriorityInFront)
{
    EXPECT_EQ(JournalLine("[d t] Port x lost", 4), "<4>[d t] Port x lost");
}

TEST(JournalLog, EachLineGoesToStandardErrorWithItsPriorityAndToTheFileAsBefore)
{
    // An array, not a pointer to a literal, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/serwedge-log-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/serwedge.log";
    char* captured = nullptr;
    size_t capturedSize = 0;
    std::FILE* err = open_memstream(&captured, &capturedSize);
    {
        TLogFile file(nullptr, MakeLinuxLogPlatform());
        file.SizeLimit = 20480;
        file.DetailLevel = dlDebug;
        file.SetFileName(path);
        // Declared after file, so it is destroyed first and can still clear the file's
        // VisualOutput.
        TJournalLog log(file, err);
        log.LogMessage(dlSimple, "Port /dev/ttyS0 lost");
        log.LogMessage(dlDebug, "Sent: 12345\r");
    }
    std::fclose(err);
    // The stream's buffer and size are final only after fclose; the buffer then belongs to the
    // caller and must be freed.
    const std::string stderrText(captured, capturedSize);
    std::free(captured);

    std::istringstream lines(stderrText);
    std::string header, lost, sent;
    std::getline(lines, header);
    std::getline(lines, lost);
    std::getline(lines, sent);
    // The header is 6 although the message that set it off is a warning, 4.
    EXPECT_EQ(header.rfind("<6>[", 0), 0u) << header;
    EXPECT_NE(header.find("TLogFile, Linux "), std::string::npos) << header;
    EXPECT_EQ(lost.rfind("<4>[", 0), 0u) << lost;
    EXPECT_NE(lost.find("] Port /dev/ttyS0 lost"), std::string::npos) << lost;
    EXPECT_EQ(sent.rfind("<6>[", 0), 0u) << sent;
    EXPECT_NE(sent.find("] Sent: 12345\\0Dh"), std::string::npos) << sent;

    // The file holds the same lines, as the Windows log file does (CR LF
    // before each).
    std::ifstream in(path, std::ios::binary);
    const std::string fileText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // substr(3) drops the priority, such as "<6>", which only the stream carries.
    EXPECT_EQ(fileText, "\r\n" + header.substr(3) + "\r\n" + lost.substr(3) + "\r\n" + sent.substr(3));
    std::remove(path.c_str());
    rmdir(folder);
}
