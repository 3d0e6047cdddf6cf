#pragma once
// The clipboard as pasting needs it: what it holds in every format that
// can be copied, text put on it, its sequence number, and a timer of the
// main thread to give it back later. clipboard_win.cpp is user32's; tests
// use a fake that records the calls.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TClipboardFormat {
    uint32_t Format = 0;
    std::string Data;
    bool operator==(const TClipboardFormat&) const = default;
};

class TClipboard {
public:
    virtual ~TClipboard() = default;
    // False while another program holds it open.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // While open: what it holds, each format whose data can be copied.
    virtual std::vector<TClipboardFormat> Copy() = 0;
    // While open: empties it and puts these formats.
    virtual void Put(const std::vector<TClipboardFormat>& formats) = 0;
    // While open: empties it and puts the text as Unicode text, marked to
    // stay out of the clipboard history, the cloud clipboard and the
    // clipboard monitors.
    virtual void PutText(std::u16string_view text) = 0;
    // GetClipboardSequenceNumber: changes with every change of it.
    virtual uint32_t SequenceNumber() = 0;
    // Runs run once, ms milliseconds from now, on this thread; a run that
    // waits is replaced.
    virtual void After(uint32_t ms, std::function<void()> run) = 0;
};

// The system's clipboard in Windows builds, none (nullptr) elsewhere.
TClipboard* DefaultClipboard();
