/*
 * Makes a kernel input device through uinput and types text on it, replacing the device if it is
 * lost. Create sets it up through Make; Type waits for the session, reads Caps Lock's state from
 * the light events, and hands the text to a TUinputTyping, which calls back into Write for each
 * event. A failed write leads to Destroy, Make and one more pass. A null uinput_ stands for having
 * no device.
 */
#include "keys/uinput_keyboard_linux.h"

#include <fcntl.h>
#include <grp.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

constexpr char kDeviceName[] = "SerWedge virtual keyboard";
// The session needs a moment after the event node exists: udev sets it up
// (its rules, the seat's access), then the compositor or X server opens it.
constexpr auto kSettleTime = std::chrono::milliseconds(300);
// How long the node may take to appear before the keys go anyway.
constexpr auto kNodeWait = std::chrono::seconds(2);
constexpr auto kNodePoll = std::chrono::milliseconds(20);

std::string GroupName(gid_t gid)
{
    if (const group* g = getgrgid(gid)) return g->gr_name;
    return std::to_string(gid);
}

} // namespace

std::string UinputProblem(int error, const std::string& path)
{
    const std::string what = "Cannot type by a virtual keyboard (Typing = uinput): ";
    if (error == ENOENT || error == ENODEV || error == ENXIO)
        return what + path +
               " does not exist: the kernel's uinput module is not loaded (sudo modprobe uinput; the "
               "serwedge "
               "package loads it at boot by /usr/lib/modules-load.d/serwedge.conf)";
    if (error == EACCES || error == EPERM) {
        // The group is suggested only where joining it gives access: the node is opened for
        // reading and writing, so both group bits must be set, and group 0 is never suggested.
        // Mode 0660 with another group gets this line; mode 0600, or a failing stat, gets the
        // package advice below.
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && st.st_gid != 0 && (st.st_mode & S_IRGRP) &&
            (st.st_mode & S_IWGRP))
            return what + "no access to " + path + ": it is open to the group '" + GroupName(st.st_gid) +
                   "', which this user is not in (sudo usermod -aG " + GroupName(st.st_gid) +
                   " $USER, then log in again), or install the serwedge package's udev rule, which gives it "
                   "to "
                   "the user at the seat";
        return what + "no access to " + path +
               ": install the serwedge package (its udev rule 70-serwedge-uinput.rules gives the device to "
               "the "
               "user logged in at the seat), then log in again; or set Typing = x11 in an X11 session";
    }
    return what + path + ": " + std::strerror(error);
}

std::unique_ptr<TUinputKeyboard> TUinputKeyboard::Create(const std::string& path, std::string& problem)
{
    std::unique_ptr<TUinputKeyboard> keyboard(new TUinputKeyboard);
    keyboard->path_ = path;
    if (!keyboard->Make(problem)) return nullptr;
    return keyboard;
}

bool TUinputKeyboard::Make(std::string& problem)
{
    // Non-blocking because CapsLockOn reads until nothing is left and would otherwise hang; read
    // access is what brings the light events back.
    fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        problem = UinputProblem(errno, path_);
        return false;
    }
    device_ = libevdev_new();
    libevdev_set_name(device_, kDeviceName);
    libevdev_set_id_bustype(device_, BUS_VIRTUAL);
    libevdev_enable_event_type(device_, EV_KEY);
    // The keys of a full keyboard (those below the buttons' codes).
    for (unsigned code = KEY_ESC; code < BTN_MISC; ++code)
        libevdev_enable_event_code(device_, EV_KEY, code, nullptr);
    libevdev_enable_event_type(device_, EV_LED);
    libevdev_enable_event_code(device_, EV_LED, LED_NUML, nullptr);
    libevdev_enable_event_code(device_, EV_LED, LED_CAPSL, nullptr);
    libevdev_enable_event_type(device_, EV_REP);
    // libevdev uses the descriptor but leaves closing it to Destroy. A failure comes back as a
    // negative errno, hence -rc below.
    const int rc = libevdev_uinput_create_from_device(device_, fd_, &uinput_);
    if (rc < 0) {
        problem = UinputProblem(-rc, path_);
        Destroy();
        return false;
    }
    madeAt_ = std::chrono::steady_clock::now();
    seen_ = false;
    capsLock_ = false;
    return true;
}

void TUinputKeyboard::Destroy()
{
    // The uinput device goes first, as destroying it needs the descriptor still open. Resetting
    // each member makes a second call harmless, such as the destructor's after a failed Make.
    if (uinput_) libevdev_uinput_destroy(uinput_);
    uinput_ = nullptr;
    if (device_) libevdev_free(device_);
    device_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

TUinputKeyboard::~TUinputKeyboard()
{
    Destroy();
}

std::string TUinputKeyboard::Node() const
{
    const char* node = uinput_ ? libevdev_uinput_get_devnode(uinput_) : nullptr;
    return node ? node : "";
}

void TUinputKeyboard::WaitUntilSeen()
{
    if (seen_) return;
    const auto deadline = madeAt_ + kNodeWait;
    std::string node = Node();
    while ((node.empty() || access(node.c_str(), F_OK) != 0) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kNodePoll);
        node = Node();
    }
    const auto ready = std::max(madeAt_, std::chrono::steady_clock::now()) + kSettleTime;
    std::this_thread::sleep_until(ready);
    seen_ = true;
}

bool TUinputKeyboard::CapsLockOn()
{
    input_event event;
    // Takes all queued events, so the newest light state wins: on followed by off gives false.
    // With none queued, the last known state stands.
    while (fd_ >= 0 && read(fd_, &event, sizeof event) == static_cast<ssize_t>(sizeof event))
        if (event.type == EV_LED && event.code == LED_CAPSL) capsLock_ = event.value != 0;
    return capsLock_;
}

bool TUinputKeyboard::Write(uint16_t type, uint16_t code, int32_t value)
{
    return uinput_ && libevdev_uinput_write_event(uinput_, type, code, value) == 0;
}

TUinputTyped TUinputKeyboard::Type(const TUinputTyping& typing, std::u32string_view text,
                                   std::string& problem, const std::function<void()>& between)
{
    // uinput_ is null here after an earlier remake failed, so a later call tries afresh. If that
    // fails too, the empty result has SinkFailed false and only problem tells.
    if (!uinput_ && !Make(problem)) return {};
    WaitUntilSeen();
    TUinputTyped typed = typing.Type(*this, text, CapsLockOn(), 0, between);
    if (!typed.SinkFailed) return typed;
    // The device is gone: the kernel released its keys; a new one takes
    // over from the character that did not get through, once.
    Destroy();
    if (!Make(problem)) return typed;
    WaitUntilSeen();
    // The second pass reports only the missing characters it meets itself, so the first pass's are
    // put in front. After a failure at index 5 it starts at 5, and nothing before that is typed or
    // reported twice.
    const std::u32string missing = typed.Missing;
    typed = typing.Type(*this, text, CapsLockOn(), typed.Done, between);
    typed.Missing = missing + typed.Missing;
    return typed;
}
