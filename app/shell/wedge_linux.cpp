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

#include "app/instance/instance_lock_linux.h"
#include "app/settings/settings_files_linux.h"
#include "app/shell/check_and_try.h"
#include "app/instance/profile.h"
#include "app/instance/program_log.h"
#include "components/core/event_loop_linux.h"
#include "components/log/log_file_linux.h"
#include "keys/code_pages.h"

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
TIniLoaded LoadSettings(const TProgramArguments& arguments)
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

} // namespace

int RunWedge(const TProgramArguments& arguments)
{
    if (arguments.Version) {
        std::printf("serwedge %s\n", SERWEDGE_VERSION);
        return 0;
    }
    if (arguments.Check) return Check(LoadSettings(arguments));
    if (arguments.Try) {
        const TIniLoaded loaded = LoadSettings(arguments);
        std::printf("%s\n", TryLine(loaded.Settings.Settings, *arguments.Try, *DefaultCodePages()).c_str());
        return 0;
    }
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

    TSignals signals;
    loop.Watch(signals.Fd(), POLLIN, [&](short) {
        while (const int signal = signals.Next()) {
            if (signal == SIGTERM || signal == SIGINT) loop.Quit(0);
        }
    });
    return loop.Run();
}
