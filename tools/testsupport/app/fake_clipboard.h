#pragma once
// A clipboard for tests: its formats, a sequence number that every change
// moves, another program that holds it open for a number of tries, and a
// timer that runs when the test says. Every call is recorded in order
// ("open", "busy", "copy", "put", "text 12345", "close", "after 500").

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/delivery/clipboard.h"

class TFakeClipboard final : public TClipboard {
public:
    static constexpr uint32_t kText = 13; // CF_UNICODETEXT

    bool Open() override
    {
        if (busyTries != 0) {
            if (busyTries != kAlwaysBusy) --busyTries;
            Calls.push_back("busy");
            return false;
        }
        Calls.push_back("open");
        open_ = true;
        return true;
    }
    void Close() override
    {
        Calls.push_back("close");
        open_ = false;
    }
    std::vector<TClipboardFormat> Copy() override
    {
        Calls.push_back(open_ ? "copy" : "copy while closed");
        return Formats;
    }
    void Put(const std::vector<TClipboardFormat>& formats) override
    {
        Calls.push_back(open_ ? "put" : "put while closed");
        Formats = formats;
        Excluded = false;
        ++Sequence;
    }
    void PutText(std::u16string_view text) override
    {
        Calls.push_back(open_ ? "text " + Narrow(text) : "text while closed");
        Formats = {{kText, Bytes(text)}};
        Excluded = true;
        ++Sequence;
    }
    uint32_t SequenceNumber() override { return Sequence; }
    void After(uint32_t ms, std::function<void()> run) override
    {
        Calls.push_back("after " + std::to_string(ms));
        timer_ = std::move(run);
    }

    // Another program sets its own text.
    void SetByOther(std::u16string_view text)
    {
        Formats = {{kText, Bytes(text)}};
        Excluded = false;
        ++Sequence;
    }
    // The waiting timer runs; false when none waits.
    bool Fire()
    {
        if (!timer_) return false;
        std::function<void()> run = std::move(timer_);
        timer_ = nullptr;
        run();
        return true;
    }
    bool TimerWaits() const { return static_cast<bool>(timer_); }
    // The Unicode text it holds, "" when none.
    std::u16string Text() const
    {
        for (const TClipboardFormat& f : Formats)
            if (f.Format == kText)
                return std::u16string(reinterpret_cast<const char16_t*>(f.Data.data()), f.Data.size() / 2);
        return u"";
    }

    static std::string Bytes(std::u16string_view text)
    {
        return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    }
    static std::string Narrow(std::u16string_view text)
    {
        std::string out;
        for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }

    static constexpr int kAlwaysBusy = -1;
    // Open fails this many times (kAlwaysBusy: always).
    int busyTries = 0;
    std::vector<TClipboardFormat> Formats;
    uint32_t Sequence = 1;
    bool Excluded = false;
    std::vector<std::string> Calls;

private:
    bool open_ = false;
    std::function<void()> timer_;
};
