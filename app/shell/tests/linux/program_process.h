#pragma once
// serwedge started by a test: in a home of its own (HOME and the XDG
// folders in a temporary folder), its standard error read line by line.

#include <sys/types.h>

#include <string>
#include <vector>

class TProgramProcess {
public:
    // A fresh home folder for the program's files.
    TProgramProcess();
    ~TProgramProcess();
    TProgramProcess(const TProgramProcess&) = delete;
    TProgramProcess& operator=(const TProgramProcess&) = delete;

    const std::string& Home() const { return home_; }
    std::string ConfigFile() const { return home_ + "/config/serwedge/serwedge.conf"; }
    std::string LogFile(const std::string& name = "serwedge.log") const { return home_ + "/state/serwedge/" + name; }
    // Writes the user's settings file.
    void WriteConfig(const std::string& text) const;

    // Starts the program with args; extraEnv: "NAME=value" more.
    void Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});
    // Waits until the program holds its instance lock (it has started);
    // false when it ended or 60 s passed first.
    bool WaitUntilRunning(const std::string& lockName = "serwedge.lock");
    // Waits for a line of standard error holding text (the lines before it
    // are kept); false when the program ended or 60 s passed first.
    bool WaitForLine(const std::string& text);
    // Every line read so far.
    const std::vector<std::string>& Lines() const { return lines_; }
    // Sends the signal and waits for the end; the exit status, or 128 +
    // the signal that ended it.
    int Stop(int signal);
    // Waits for the end (at most 60 s, then it is killed).
    int Wait();
    // Standard output, once ended.
    const std::string& Output() const { return output_; }

private:
    bool ReadSome(int timeoutMs);

    std::string home_;
    pid_t pid_ = -1;
    int errFd_ = -1;
    int outFd_ = -1;
    std::string partial_;
    std::string output_;
    std::vector<std::string> lines_;
};

// Runs the program to its end: its exit status, standard output and error.
struct TProgramRun {
    int Status = -1;
    std::string Output;
    std::string Errors;
};
TProgramRun RunProgram(TProgramProcess& process, const std::vector<std::string>& args);
