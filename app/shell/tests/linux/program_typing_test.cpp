/*
 * Sends codes through a pseudo-terminal that plays the scanner and compares what the program types
 * into an X11 window. Each test opens its window first, then writes settings that name the
 * scanner's link in the process's home, and starts the program. Waiting for the line that tells of
 * the opened port comes before the codes sent to a running program; after that, the received text
 * and the lines of standard error are checked.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "components/serial/tests/pty_device_linux.h"
#include "program_process.h"
#include "tools/testsupport/x11_receiver_linux.h"

namespace {

// A scanner on a by-id style name: a link to a pseudo-terminal, made
// again for each plug-in, as udev does.
class TScanner {
public:
    explicit TScanner(const std::string& linkPath) : link_(linkPath) { Plug(); }
    ~TScanner() { unlink(link_.c_str()); }
    // heldBytes go in before the link exists, so they are already waiting when the program opens
    // the port by its name.
    void Plug(const std::string& heldBytes = "")
    {
        device_ = std::make_unique<TPtyDevice>();
        if (!heldBytes.empty()) device_->Send(heldBytes);
        const std::string temp = link_ + ".new";
        unlink(temp.c_str());
        // rename puts the new link over an old one in a single step, so the name is never missing
        // in between; symlink alone fails on a name that exists.
        if (symlink(device_->Path().c_str(), temp.c_str()) == 0) rename(temp.c_str(), link_.c_str());
    }
    void Unplug()
    {
        unlink(link_.c_str());
        device_.reset();
    }
    bool Send(const std::string& bytes) { return device_ && device_->Send(bytes); }
    const std::string& Link() const { return link_; }
    // Needs a plugged scanner: after Unplug device_ is null.
    const std::string& Device() const { return device_->Path(); }

private:
    std::string link_;
    std::unique_ptr<TPtyDevice> device_;
};

// more goes last, as whole lines with their own line ends. EOP_In is in hex: with 0D0A, 42
// followed by CR LF is the packet 42, typed with {enter}.
std::string Settings(const std::string& port, const std::string& more = "")
{
    return "Port = " + port + "\nEOP_In = 0D0A\nEOP_Out = {enter}\n" + more;
}

} // namespace

TEST(SerwedgeTyping, PacketsTypedAndAnUnpluggedScannerIsBackByItself)
{
    TX11Receiver receiver;
    ASSERT_TRUE(receiver.Ok());
    TProgramProcess process;
    // Declared after process and so destroyed before it: the link is removed while the home folder
    // still exists.
    TScanner scanner(process.Home() + "/usb-Scanner-if00");
    process.WriteConfig(Settings(scanner.Link()));
    process.Start({});
    ASSERT_TRUE(process.WaitForLine("Comm: The port " + scanner.Link() + " is opened succesfully"));

    ASSERT_TRUE(scanner.Send("8237059736947\r\n"));
    EXPECT_EQ(receiver.WaitForText("8237059736947\n"), "8237059736947\n");
    EXPECT_TRUE(process.WaitForLine("] Sent: 8237059736947{enter}"));

    // Unplugged: lost; what the scanner sends before it is back is typed
    // once it is, once.
    scanner.Unplug();
    // Both calls search from the first line, so the two texts needn't stand on the same line.
    ASSERT_TRUE(process.WaitForLine("<4>") && process.WaitForLine("] Port " + scanner.Link() + " lost"));
    scanner.Plug("4006381333931\r\n");
    ASSERT_TRUE(process.WaitForLine("] Port " + scanner.Link() + " opened again"));
    // The whole text since the start is compared, so a code typed twice would show.
    EXPECT_EQ(receiver.WaitForText("4006381333931\n"), "8237059736947\n4006381333931\n");
    ASSERT_TRUE(scanner.Send("42\r\n"));
    EXPECT_EQ(receiver.WaitForText("42\n"), "8237059736947\n4006381333931\n42\n");

    EXPECT_EQ(process.Stop(SIGTERM), 0);
    // The log file holds the same lines as standard error, without the
    // priorities.
    std::string file;
    {
        std::FILE* in = std::fopen(process.LogFile().c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) file.append(buffer, n);
        std::fclose(in);
    }
    for (const std::string& line : process.Lines()) {
        if (line.rfind("<", 0) == 0 && line.find("] ") != std::string::npos) {
            // substr(3) cuts a one-digit priority such as <4>; the CR LF in front lets the text
            // match only at the start of a log line.
            EXPECT_NE(file.find("\r\n" + line.substr(3)), std::string::npos) << line;
        }
    }
}

TEST(SerwedgeTyping, PortHeldByAnotherProcessIsToldWithItsHolder)
{
    TX11Receiver receiver;
    ASSERT_TRUE(receiver.Ok());
    TProgramProcess process;
    TScanner scanner(process.Home() + "/usb-Scale-if00");
    // Taken before Start, so that the program's first try meets a port already held.
    const pid_t holder = HoldPortInAnotherProcess(scanner.Device());
    ASSERT_GT(holder, 0);
    process.WriteConfig(Settings(scanner.Link()));
    process.Start({});
    const bool told = process.WaitForLine("Open Error !!!\\0DhResource temporarily unavailable (held by " +
                                          std::to_string(holder) + " (");
    // The result is kept in told and checked after the kill, so the holder is ended and reaped
    // even when the line never came.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(told);
    // Free again: the next try (5 s) opens it.
    ASSERT_TRUE(process.WaitForLine("Comm: The port " + scanner.Link() + " is opened succesfully"));
    ASSERT_TRUE(scanner.Send("7\r\n"));
    EXPECT_EQ(receiver.WaitForText("7\n"), "7\n");
    EXPECT_EQ(process.Stop(SIGTERM), 0);
}

TEST(SerwedgeTyping, TargetWindowPacketWaitsForItsWindow)
{
    TX11Receiver receiver("Lab results - receiver");
    ASSERT_TRUE(receiver.Ok());
    TX11Receiver other("Other program");
    ASSERT_TRUE(other.Ok());
    TProgramProcess process;
    TScanner scanner(process.Home() + "/usb-Scanner-if00");
    process.WriteConfig(Settings(scanner.Link(), "TargetWindow = ^Lab results\n"));
    process.Start({});
    ASSERT_TRUE(process.WaitForLine("is opened succesfully"));
    // The other window is in front: the packet waits.
    ASSERT_TRUE(scanner.Send("A1\r\n"));
    ASSERT_TRUE(process.WaitForLine("Waiting for ^Lab results"));
    receiver.Focus();
    EXPECT_EQ(receiver.WaitForText("A1\n"), "A1\n");
    EXPECT_TRUE(process.WaitForLine("] Sent: A1{enter}"));
    EXPECT_EQ(other.WaitForText("", 0), "");
    EXPECT_EQ(process.Stop(SIGTERM), 0);
}

TEST(SerwedgeTyping, CodeOnAFrenchDeskWithKeyDelayPrefixAndEndKey)
{
    // The layout belongs to the X server and outlasts the test, so the last line sets us again.
    ASSERT_EQ(std::system("setxkbmap -layout fr"), 0);
    TX11Receiver receiver;
    ASSERT_TRUE(receiver.Ok());
    TProgramProcess process;
    TScanner scanner(process.Home() + "/usb-Scanner-if00");
    process.WriteConfig("Port = " + scanner.Link() +
                        "\nEOP_In = 0D\nEOP_Out = {tab}\nKeyDelay = 2\nPrefix = az\nTypingMethod = KeysOnly\n");
    process.Start({});
    ASSERT_TRUE(process.WaitForLine("is opened succesfully"));
    EXPECT_TRUE(process.WaitForLine("TypingMethod KeysOnly is typed as Keys"));
    // On the French layout digits need Shift and signs such as @ # [ ] { } need AltGr; the a and z
    // of the prefix lie where a US layout has q and w.
    const std::string code = "HA112-@#\\[]|~^`{}\"x$*0123456789";
    ASSERT_TRUE(scanner.Send(code + "\r"));
    EXPECT_EQ(receiver.WaitForText("az" + code + "\t"), "az" + code + "\t");
    EXPECT_TRUE(process.WaitForLine("] Sent: az" + code + "{tab}"));
    EXPECT_EQ(process.Stop(SIGTERM), 0);
    ASSERT_EQ(std::system("setxkbmap -layout us"), 0);
}
