// The Linux program's run: one thread, one event loop
// (components/core/event_loop_linux.h). Signals arrive through a signalfd
// on that loop, so a handler never interrupts a packet being typed:
// SIGTERM and SIGINT end the program after it.

#include "app/shell/wedge_linux.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/delivery/delivery_seat_linux.h"
#include "app/delivery/packet_delivery.h"
#include "app/delivery/typing_place_x11_linux.h"
#include "app/instance/instance_lock_linux.h"
#include "app/link/device_arrival_linux.h"
#include "app/link/port_loss_notice.h"
#include "app/link/reconnect_rule.h"
#include "app/settings/end_marker.h"
#include "app/settings/settings_files_linux.h"
#include "app/shell/check_and_try.h"
#include "app/instance/profile.h"
#include "app/instance/program_log.h"
#include "components/core/event_loop_linux.h"
#include "components/log/log_file_linux.h"
#include "components/serial/serial_port_linux.h"
#include "keys/code_pages.h"
#include "keys/keyboard_x11_linux.h"
#include "keys/sendkeys.h"
#include "packets/data_processor.h"
#include "packets/marker_and_timeout.h"

#ifndef SERWEDGE_VERSION
#define SERWEDGE_VERSION "unknown"
#endif

namespace {

constexpr int kExitFailure = 1;

// The folder of the instance locks: the session's runtime folder, else the
// state folder.
std::string RuntimeFolder(const std::string& stateFolder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/serwedge";
    return stateFolder;
}

// SIGTERM, SIGINT and SIGHUP as readable events of a descriptor; they no
// longer interrupt the program.
class TSignals {
public:
    TSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGHUP);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~TSignals()
    {
        if (fd_ >= 0) close(fd_);
    }
    int Fd() const { return fd_; }
    // The next signal that came; 0 when none.
    int Next()
    {
        signalfd_siginfo info{};
        return read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo)
                                                                                  : 0;
    }

private:
    int fd_ = -1;
};

// The settings in force, the --config file told when it is missing.
TIniLoaded LoadSettingsFiles(const TProgramArguments& arguments)
{
    const TSettingsFilePaths paths = SettingsFilePaths(arguments.ConfigFile);
    TIniFiles files = ReadSettingsFiles(paths);
    TIniLoaded loaded = LoadIniSettings(files, arguments.Profile);
    if (!arguments.ConfigFile.empty() && !files.User)
        loaded.FileProblems.insert(loaded.FileProblems.begin(), arguments.ConfigFile + " does not exist");
    return loaded;
}

int Check(const TIniLoaded& loaded)
{
    const std::vector<std::string> lines = SettingsCheckLines(loaded, *DefaultCodePages());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    const std::string enforced = EnforcedLine(loaded);
    if (!enforced.empty()) std::printf("%s\n", enforced.c_str());
    return lines.empty() ? 0 : kExitFailure;
}

// No window of another user's rights on X: the elevated-target notice has
// nothing to tell.
class TNoIntegrity final : public TWindowIntegrity {
public:
    void* ForegroundWindow() override { return nullptr; }
    std::optional<uint32_t> OwnIntegrityLevel() override { return std::nullopt; }
    std::optional<uint32_t> WindowIntegrityLevel(void*) override { return std::nullopt; }
};

// A device that arrives is tried this soon (its node gets its rights a
// moment after it appears), and not more often than this.
constexpr uint32_t kArrivalSettleMs = 200;

// The program's parts on the main thread's loop, as the main window holds
// them on Windows: the settings in force, the serial port and its
// reconnection, the packet detector and the delivery.
class TWedge {
public:
    TWedge(TEventLoop& loop, const TProgramArguments& arguments, const TProfile& profile, TJournalLog& log,
           const std::string& runtimeFolder)
        : loop_(loop), arguments_(arguments), profile_(profile), log_(log), keyboard_(&loop), place_(loop),
          port_(nullptr, loop), seat_(port_, place_, runtimeFolder + "/typing.lock",
                                      [this](const std::string& text, TDetailLevel level) { Announce(text, level); }),
          delivery_(seat_, log_, *DefaultCodePages(), integrity_, detector_)
    {
        keyboard_.OnBox = [this](const std::string& text, const std::string& caption) {
            log_.LogMessage(dlSimple, caption + ": " + text);
        };
        keyboard_.ForegroundWindow = [this] { return place_.WindowInFront(); };
        InstallTypingPlatform(TTypingPlatform(keyboard_));
        ConfigureMarkerAndTimeout(detector_, "");
        detector_.OnDataPacket = [this](TObject*, TDataPacket* packet) {
            uint32_t arrival = 0;
            if (!port_.ReceivedTick(arrival)) arrival = LinuxTickCount();
            delivery_.Deliver(packet->PacketData(), arrival);
        };
        detector_.OnTimeout = [this](TObject*) { log_.LogMessage(dlDebug, "Timeout"); };
        detector_.OnBufferFull = [this](TObject*, TDataPacket*, int32_t count) { delivery_.Dropped(count); };
        detector_.OnFatalError = [this](TObject*, uint32_t, uint32_t, const std::string& message, bool&) {
            log_.LogMessage(dlDebug, "FATAL: " + message);
        };
        port_.Log = &log_;
        port_.SetDataProcessor(&detector_);
        port_.OnNotice = [this](TObject*, const std::string& text) { log_.LogMessage(dlSimple, text); };
        port_.OnClose = [this](TObject*) { PortClosed(); };
        port_.ErrorBox = [](const std::string&, const std::string&) {};
        place_.OnPlaceChanged = [this] { delivery_.Resume(); };
        LoadSettings();
    }

    ~TWedge()
    {
        port_.OnClose = nullptr;
        InstallTypingPlatform(std::nullopt);
    }

    void Start() { Connect(); }

    // SIGHUP: the settings files again; the port opens again when its
    // device or line changed.
    void Reload()
    {
        const TPortSettings before = portSettings_;
        LoadSettings();
        if (portSettings_ == before) return;
        if (port_.Active()) port_.SetActive(false);
        Connect();
    }

    // SIGTERM, SIGINT: nothing more is typed.
    void Close()
    {
        seat_.RequestClose();
        port_.OnClose = nullptr;
        port_.SetActive(false);
    }

private:
    void Announce(const std::string& text, TDetailLevel level = dlSimple)
    {
        if (!text.empty()) log_.LogMessage(level, text);
    }

    void LoadSettings()
    {
        TIniLoaded loaded = LoadSettingsFiles(arguments_);
        // Each value that cannot be used is told once, as at a start on
        // Windows; the program goes on with the rest.
        for (const std::string& p : loaded.FileProblems) Announce(p);
        for (const std::string& p : loaded.Settings.Problems) Announce(p);
        for (const std::string& p : loaded.Settings.Notices) Announce(p);
        for (const std::string& p : loaded.Port.Problems) Announce(p);
        Announce(EnforcedLine(loaded));
        const TSettings& settings = loaded.Settings.Settings;
        if (!settings.NetworkPort.empty())
            Announce("NetworkPort " + settings.NetworkPort + " is not used: this program reads serial devices only");
        delivery_.Configure(settings, loaded.Settings.ShapingProblems);
        try {
            detector_.DataPackets().Items(0)->PacketEnd = EndMarkerFromHex(settings.EndMarker);
        } catch (const std::exception&) {
            // Told above; no packet waits for a marker that cannot be had.
            detector_.DataPackets().Items(0)->PacketEnd.clear();
        }
        delivery_.TellProblems();
        portSettings_ = loaded.Port.Settings;
        port_.Path = portSettings_.Port;
        port_.Line = portSettings_.Line;
        arrival_.reset();
        if (!port_.Path.empty()) {
            arrival_ = std::make_unique<TDeviceArrival>(loop_, port_.Path);
            arrival_->OnArrival = [this] { DeviceArrived(); };
        } else {
            Announce("No device is set: give Port (a serial device) in " + SettingsFilePaths(arguments_.ConfigFile).User);
        }
    }

    // Opens the port; when it fails (told by the port), tries again in 5 s
    // or when a device arrives.
    void Connect()
    {
        StopRetry();
        if (port_.Active() || port_.Path.empty()) return;
        lastTry_ = LinuxTickCount();
        try {
            port_.SetActive(true);
        } catch (const std::exception&) {
            ScheduleRetry();
            return;
        }
        Announce(portLoss_.Opened(profile_.PortLabel(port_.DisplayName())));
    }

    void PortClosed()
    {
        if (port_.CloseReason() != TDeviceLink::crDeviceFailure) return;
        Announce(portLoss_.Lost(profile_.PortLabel(port_.DisplayName())));
        ScheduleRetry();
    }

    void ScheduleRetry()
    {
        StopRetry();
        retryTimer_ = loop_.AddTimer(ReconnectWait(lastTry_, LinuxTickCount()) + 1, false, [this] {
            retryTimer_ = 0;
            Connect();
        });
    }

    void StopRetry()
    {
        if (retryTimer_) loop_.KillTimer(retryTimer_);
        retryTimer_ = 0;
    }

    void DeviceArrived()
    {
        if (port_.Active() || arrivalTimer_) return;
        arrivalTimer_ = loop_.AddTimer(kArrivalSettleMs, false, [this] {
            arrivalTimer_ = 0;
            if (!port_.Active()) Connect();
        });
    }

    TEventLoop& loop_;
    const TProgramArguments& arguments_;
    const TProfile profile_;
    TJournalLog& log_;
    TX11Keyboard keyboard_;
    TX11PlaceWatch place_;
    TSerialPortLinux port_;
    TDataProcessor detector_;
    TNoIntegrity integrity_;
    TLinuxDeliverySeat seat_;
    TPacketDelivery delivery_;
    TPortLossNotice portLoss_;
    TPortSettings portSettings_;
    std::unique_ptr<TDeviceArrival> arrival_;
    uint32_t lastTry_ = 0;
    int retryTimer_ = 0;
    int arrivalTimer_ = 0;
};

} // namespace

int RunWedge(const TProgramArguments& arguments)
{
    if (arguments.Version) {
        std::printf("serwedge %s\n", SERWEDGE_VERSION);
        return 0;
    }
    if (arguments.Check) return Check(LoadSettingsFiles(arguments));
    if (arguments.Try) {
        const TIniLoaded loaded = LoadSettingsFiles(arguments);
        std::printf("%s\n", TryLine(loaded.Settings.Settings, *arguments.Try, *DefaultCodePages()).c_str());
        return 0;
    }
    // From here on a signal waits for the loop, whenever it comes: the
    // program ends in order even when asked to while it starts.
    TSignals signals;
    const TProfile profile = arguments.Profile.empty() ? TProfile() : TProfile(arguments.Profile);
    const std::string stateFolder =
        XdgProgramFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), ".local/state");
    if (stateFolder.empty()) {
        std::fputs("<3>serwedge: neither XDG_STATE_HOME nor HOME is an absolute path\n", stderr);
        return kExitFailure;
    }

    // A second start of the same profile ends here, as on Windows; a
    // terminal hears why.
    TInstanceLock lock(RuntimeFolder(stateFolder), profile);
    if (!lock.Held()) {
        if (!lock.Error().empty()) {
            std::fprintf(stderr, "<3>%s\n", lock.Error().c_str());
            return kExitFailure;
        }
        std::fprintf(stderr, "<5>%s is running already\n", profile.DisplayName().c_str());
        return 0;
    }

    TEventLoop loop;
    TLogFile file(nullptr, MakeLinuxLogPlatform());
    SetUpProgramLog(file);
    TJournalLog log(file, stderr);
    // Told once, on standard error; the program goes on without the file.
    file.OnWriteError = [&file](TObject*, const std::string& message) {
        std::fprintf(stderr, "<3>%s\n", message.c_str());
        (void)file;
    };
    if (MakeFolders(stateFolder)) {
        const std::string path = stateFolder + "/" + profile.LogFileName("serwedge");
        unlink(path.c_str()); // each run starts a new log
        file.SetFileName(path);
    } else {
        std::fprintf(stderr, "<3>Error when save log file: %s\n", stateFolder.c_str());
    }

    std::unique_ptr<TWedge> wedge;
    try {
        wedge = std::make_unique<TWedge>(loop, arguments, profile, log, RuntimeFolder(stateFolder));
    } catch (const std::exception& e) {
        log.LogMessage(dlSimple, std::string("Cannot type: ") + e.what());
        return kExitFailure;
    }
    loop.Watch(signals.Fd(), POLLIN, [&](short) {
        while (const int signal = signals.Next()) {
            if (signal == SIGHUP) {
                wedge->Reload();
            } else {
                wedge->Close();
                loop.Quit(0);
            }
        }
    });
    wedge->Start();
    const int status = loop.Run();
    wedge.reset();
    return status;
}
