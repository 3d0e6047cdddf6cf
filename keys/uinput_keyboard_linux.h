#pragma once
// The virtual keyboard that the uinput typing writes to: one device made
// by libevdev through /dev/uinput when the program starts and kept while it
// runs, made again when it is lost. A session reads a new keyboard only
// once its input stack has seen the device (the event node made and set
// up by udev, the compositor or X server opened it): keys written before
// would be lost, so the first packet waits for that.
//
// The device has the keys of a full keyboard and the Caps Lock and Num
// Lock lights: the session sets the lights of every keyboard of the seat,
// so the light events that come back tell whether Caps Lock is on.

#include <chrono>
#include <memory>
#include <string>

#include "keys/key_event_sink_linux.h"
#include "keys/uinput_typing_linux.h"

struct libevdev;
struct libevdev_uinput;

class TUinputKeyboard final : public TKeyEventSink {
public:
    // Makes the device on the uinput node at path ("/dev/uinput"); null,
    // with the line that tells what is missing, when it cannot.
    static std::unique_ptr<TUinputKeyboard> Create(const std::string& path, std::string& problem);
    ~TUinputKeyboard() override;
    TUinputKeyboard(const TUinputKeyboard&) = delete;
    TUinputKeyboard& operator=(const TUinputKeyboard&) = delete;

    bool Write(uint16_t type, uint16_t code, int32_t value) override;

    // Types text as typing writes it: after waiting until the session has
    // seen the device; when the device is lost on the way it is made again
    // and the text goes on from the character that did not get through.
    // problem tells a device that could not be made again.
    TUinputTyped Type(const TUinputTyping& typing, std::u32string_view text, std::string& problem,
                      const std::function<void()>& between = {});
    // The event node of the device ("/dev/input/event7"); empty when the
    // system did not say.
    std::string Node() const;

private:
    TUinputKeyboard() = default;
    bool Make(std::string& problem);
    void Destroy();
    void WaitUntilSeen();
    // Reads the light events that came; Caps Lock's light is on.
    bool CapsLockOn();

    std::string path_;
    libevdev* device_ = nullptr;
    libevdev_uinput* uinput_ = nullptr;
    int fd_ = -1;
    bool capsLock_ = false;
    std::chrono::steady_clock::time_point madeAt_;
    bool seen_ = false;
};

// The line told when the virtual keyboard cannot be made: error is the
// errno of opening or setting up path; the node's owner group and mode,
// when it exists, tell which group would give access.
std::string UinputProblem(int error, const std::string& path);
