/*
 * Runs the program under test as a child process in a temporary home and gathers what it writes
 * through two pipes. Start forks and keeps the read ends; ReadSome reads both, and the waiting
 * methods call it in their loops so that a full pipe can't block the child. pid_ is above 0 while
 * a child is still to be reaped; Wait, or WaitUntilRunning when it sees the end, sets it back to
 * -1. What the program wrote is complete only after Wait.
 */
#include "program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace {

constexpr int kWaitLimitMs = 60000;

long long NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

TProgramProcess::TProgramProcess()
{
    char folder[] = "/tmp/serwedge-program-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp");
    home_ = folder;
}

TProgramProcess::~TProgramProcess()
{
    if (pid_ > 0) Stop(SIGKILL);
    const std::string command = "rm -rf '" + home_ + "'";
    [[maybe_unused]] const int rc = std::system(command.c_str());
}

void TProgramProcess::WriteConfig(const std::string& text) const
{
    const std::string folder = home_ + "/config/serwedge";
    const std::string command = "mkdir -p '" + folder + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("mkdir");
    std::ofstream(ConfigFile(), std::ios::binary) << text;
}

// The run before must have been waited for: pid_ and both descriptors are overwritten here.
void TProgramProcess::Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    lines_.clear();
    partial_.clear();
    output_.clear();
    int errPipe[2], outPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home_);
    env.push_back("XDG_CONFIG_HOME=" + home_ + "/config");
    env.push_back("XDG_STATE_HOME=" + home_ + "/state");
    env.push_back("XDG_RUNTIME_DIR=" + home_ + "/run");
    // No recommended values of the machine: the test's own folder.
    env.push_back("XDG_CONFIG_DIRS=" + home_ + "/site/xdg");
    // The test's own values replace those above.
    for (const std::string& e : extraEnv) {
        // The name keeps its '=', so HOME=/x replaces HOME= but not HOMEDIR=. An entry must hold
        // '=': without it npos + 1 is 0, and the empty name would match and erase every variable.
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&](const std::string& have) { return have.rfind(name, 0) == 0; });
        env.push_back(e);
    }
    std::vector<std::string> argv{SERWEDGE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());

    pid_ = fork();
    if (pid_ == 0) {
        // The copies made by dup2 don't carry O_CLOEXEC, so 1 and 2 outlive execve while the
        // original pipe ends close.
        dup2(errPipe[1], 2);
        dup2(outPipe[1], 1);
        std::vector<char*> a, e;
        for (std::string& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        for (std::string& s : env) e.push_back(s.data());
        e.push_back(nullptr);
        execve(a[0], a.data(), e.data());
        // Reached only when execve failed; _exit leaves out the exit handlers and stream buffers
        // copied from the test.
        _exit(127);
    }
    // With a write end still open here, the pipes would never report the hang-up that WaitForLine
    // looks for.
    close(errPipe[1]);
    close(outPipe[1]);
    errFd_ = errPipe[0];
    outFd_ = outPipe[0];
}

// True only when bytes came: a timeout, a failed poll and the end of both pipes all give false.
bool TProgramProcess::ReadSome(int timeoutMs)
{
    pollfd fds[2] = {{errFd_, POLLIN, 0}, {outFd_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return false;
    bool any = false;
    char buffer[4096];
    if (fds[1].revents) {
        const ssize_t n = read(outFd_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<size_t>(n)), any = true;
    }
    if (fds[0].revents) {
        const ssize_t n = read(errFd_, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            partial_.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = partial_.find('\n')) != std::string::npos) {
                lines_.push_back(partial_.substr(0, end));
                partial_.erase(0, end + 1);
            }
        }
    }
    return any;
}

// Each call searches from the run's first line, so a line that came earlier is found at once.
// Reaps nothing: Stop or Wait is still due after false.
bool TProgramProcess::WaitForLine(const std::string& text)
{
    const long long until = NowMs() + kWaitLimitMs;
    size_t checked = 0;
    for (;;) {
        for (; checked < lines_.size(); ++checked)
            if (lines_[checked].find(text) != std::string::npos) return true;
        const long long left = until - NowMs();
        if (left <= 0) return false;
        if (!ReadSome(static_cast<int>(left))) {
            // Both pipes closed: the program has ended.
            pollfd fd{errFd_, POLLIN, 0};
            // A hang-up with POLLIN still set means unread bytes, so the loop reads those first.
            if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLHUP) && !(fd.revents & POLLIN)) return false;
        }
    }
}

bool TProgramProcess::WaitUntilRunning(const std::string& lockName)
{
    const std::string path = home_ + "/run/serwedge/" + lockName;
    const long long until = NowMs() + kWaitLimitMs;
    while (NowMs() < until) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // The shared lock is refused while the program holds an exclusive one; if granted,
            // close gives it up at once.
            const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
            close(fd);
            if (held) return true;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        ReadSome(2);
    }
    return false;
}

int TProgramProcess::Stop(int signal)
{
    // Without this check a pid_ of -1 would make kill signal every process the user may signal.
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    return Wait();
}

int TProgramProcess::Wait()
{
    if (pid_ <= 0) return -1;
    const long long until = NowMs() + kWaitLimitMs;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (NowMs() > until) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        ReadSome(50);
    }
    pid_ = -1;
    while (ReadSome(0)) {
    }
    if (!partial_.empty()) lines_.push_back(partial_), partial_.clear();
    close(errFd_);
    close(outFd_);
    // Exit status 2 gives 2; an end by SIGKILL (9) gives 137, also when the time limit above
    // caused it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TProgramRun RunProgram(TProgramProcess& process, const std::vector<std::string>& args)
{
    process.Start(args);
    TProgramRun run;
    run.Status = process.Wait();
    run.Output = process.Output();
    for (const std::string& line : process.Lines()) run.Errors += line + "\n";
    return run;
}
