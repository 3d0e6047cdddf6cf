#pragma once
// The log component: writes time-stamped lines to a file, to a visual
// output (the log view) and to the debugger output.
//
// A line is written when its level is not above DetailLevel. The first line
// of the run is preceded by a header line naming the component and the
// system's version; a file also gets the header before its first line when
// the file name is changed later on. With loSafeMode each line is appended
// to the file at once (open, append, close); without it, lines collect in
// memory and reach the file on Flush() or when the component is destroyed.
// The file keeps its newest SizeLimit bytes.
//
// A file that cannot be written is reported once with the message "Error
// when save log file: " + path: to OnWriteError when it is assigned, else as
// an Exception raised from the call that wrote. After that the file is not
// written again until FileName is given a different value. The visual and
// debugger outputs get every line, including the one whose file write
// failed (they are served first), so a handler of OnWriteError may log the
// report itself: it reaches those outputs and not the failed file.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "log_intf.h"

enum TLogOption : unsigned { loSafeMode = 1, loDate = 2, loTime = 4, loDebugOut = 8 };
using TLogOptions = unsigned;

// What the log needs of the system; the Windows one is in log_file_win.h,
// tests use recording fakes.
class ILogPlatform {
public:
    virtual ~ILogPlatform() = default;
    // The present moment as the user's short date and long time texts.
    virtual void Now(std::string& date, std::string& time) = 0;
    // One piece of text for the debugger.
    virtual void DebugOutput(const std::string& text) = 0;
    // The system's name and version, e.g. "Windows 10.0 build 19045".
    virtual std::string SystemVersion() = 0;
};

// Receives every written line (without line break): the log view.
using TLogVisualOutput = std::function<void(const std::string& line)>;
// Told once that the file cannot be written; message names the file.
using TLogWriteErrorEvent = std::function<void(TObject* sender, const std::string& message)>;

class TLogFile : public TCustomLogFile {
public:
    // platform must not be null.
    TLogFile(TComponent* owner, std::unique_ptr<ILogPlatform> platform);
    ~TLogFile() override;
    const char* ClassName() const override { return "TLogFile"; }

    const std::string& FileName() const { return fileName_; }
    // Surrounding blanks are trimmed. A different name starts a new file:
    // its header is written again and an earlier write failure is forgotten.
    void SetFileName(const std::string& value);

    TDetailLevel DetailLevel = dlSimple;
    TLogOptions Options = loSafeMode | loDate | loTime;
    // Bytes the file may hold; 0 means no limit.
    size_t SizeLimit = 0;
    TLogVisualOutput VisualOutput;
    // When assigned, a file that cannot be written is reported here instead
    // of raising.
    TLogWriteErrorEvent OnWriteError;

    void LogMessage(TDetailLevel level, const std::string& text) override;

    // Writes the lines that wait for the file (without loSafeMode).
    void Flush();

    // Whether the file has failed and is no longer written.
    bool FileFailed() const { return fileFailed_; }

private:
    void Emit(const std::string& text, bool isHeader);
    void WriteFile(const std::string& bytes);
    std::string HeaderText();

    std::unique_ptr<ILogPlatform> platform_;
    std::string fileName_;
    std::string systemVersion_;
    std::string pending_;      // records waiting for the file (no loSafeMode)
    bool headerDone_ = false;  // the run's header went to the outputs
    bool fileStarted_ = false; // the current file got its header
    bool fileFailed_ = false;
};
