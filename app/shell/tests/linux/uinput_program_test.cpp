#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "program_process.h"

// Typing = uinput without a uinput node: the program says what is missing,
// ends with the status the user service does not restart on, and never
// opens the device, so what the device sent stays unread and untyped.
TEST(SerwedgeUinput, WithoutUinputTheLineTheStatusAndNothingTyped)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const std::string code = "4006381333931\r\n";
    ASSERT_EQ(write(master, code.data(), code.size()), static_cast<ssize_t>(code.size()));

    TProgramProcess process;
    process.WriteConfig(std::string("Port = ") + name + "\nTyping = uinput\nLayout = fr\n");
    const std::string missing = process.Home() + "/no-uinput";
    process.Start({}, {"SERWEDGE_UINPUT_DEVICE=" + missing});
    EXPECT_EQ(process.Wait(), 78);
    bool told = false;
    for (const std::string& line : process.Lines()) {
        if (line.rfind("<3>", 0) == 0 &&
            line.find("Cannot type by a virtual keyboard (Typing = uinput): " + missing +
                      " does not exist") != std::string::npos &&
            line.find("modprobe uinput") != std::string::npos)
            told = true;
        EXPECT_EQ(line.find("opened"), std::string::npos) << line;
    }
    EXPECT_TRUE(told) << testing::PrintToString(process.Lines());

    // The code is still there for whoever reads the device next.
    pollfd p{slave, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    char buffer[64] = {};
    const ssize_t n = read(slave, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0u).substr(0, 13), "4006381333931");
    close(slave);
    close(master);
}

// An unknown layout is told the same way, before any device is made.
TEST(SerwedgeUinput, AnUnknownLayoutIsToldAndEndsTheProgram)
{
    TProgramProcess process;
    process.WriteConfig("Typing = uinput\nLayout = qq\n");
    process.Start({}, {"SERWEDGE_UINPUT_DEVICE=" + process.Home() + "/no-uinput"});
    EXPECT_EQ(process.Wait(), 78);
    bool told = false;
    for (const std::string& line : process.Lines())
        told = told || line.find("the keyboard layout qq is not known") != std::string::npos;
    EXPECT_TRUE(told) << testing::PrintToString(process.Lines());
}
