/*
 * Checks the messages given when a uinput keyboard cannot be had. UinputProblem gets an error
 * number and a path, so most cases are staged with ordinary files whose owner, group and mode
 * stand in for those of a device node. TUinputKeyboard::Create is then tried on paths that are no
 * uinput node and must return null with a message naming the path.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "keys/uinput_keyboard_linux.h"

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// The line says what to do: load the module, join the node's group, or
// install the package's seat rule.
TEST(UinputKeyboard, TheProblemLineTellsWhatIsMissing)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char folder[] = "/tmp/serwedge-uinput.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string dir = folder;
    const std::string rootOnly = dir + "/root-only", byGroup = dir + "/by-group";
    for (const std::string& path : {rootOnly, byGroup}) close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(chown(rootOnly.c_str(), getuid(), 0), 0);
    // The group must exist on the machine running the test, hence the second choice. Its name is
    // copied below because a later group lookup may overwrite the record that getgrnam returns.
    const group* input = getgrnam("input") ? getgrnam("input") : getgrnam("users");
    ASSERT_TRUE(input) << "no group named input or users";
    const std::string groupName = input->gr_name;
    ASSERT_EQ(chown(byGroup.c_str(), getuid(), input->gr_gid), 0);
    // Group read and write is what sets this file apart from the 0600 one: here joining the group
    // would help, so the line must name it.
    ASSERT_EQ(chmod(byGroup.c_str(), 0660), 0);

    struct Case {
        int error;
        std::string path;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {ENOENT, dir + "/missing", {dir + "/missing does not exist", "modprobe uinput"}},
        {EACCES, rootOnly, {"no access to " + rootOnly, "70-serwedge-uinput.rules", "Typing = x11"}},
        {EACCES,
         byGroup,
         {"no access to " + byGroup, "group '" + groupName + "'", "usermod -aG " + groupName}},
        {ENOTTY, "/dev/null", {"/dev/null: Inappropriate ioctl"}},
    };
    for (const Case& c : cases) {
        const std::string line = UinputProblem(c.error, c.path);
        EXPECT_TRUE(Has(line, "Typing = uinput")) << line;
        for (const std::string& part : c.says) EXPECT_TRUE(Has(line, part)) << line << "\nlacks: " << part;
    }
    unlink(rootOnly.c_str());
    unlink(byGroup.c_str());
    rmdir(folder);
}

// What is not a uinput node makes no keyboard, and says so.
TEST(UinputKeyboard, NoKeyboardWithoutAUinputNode)
{
    for (const std::string path : {"/nonexistent/uinput", "/dev/null"}) {
        std::string problem;
        EXPECT_EQ(TUinputKeyboard::Create(path, problem), nullptr) << path;
        EXPECT_TRUE(Has(problem, path)) << problem;
    }
}
