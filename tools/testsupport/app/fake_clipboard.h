#pragma once
// A clipboard for tests: its formats, a sequence number that every change
// moves, another program that holds it open for a number of tries, a
// target that reads an offered text when the test says, an owner too slow
// to hand over its content, and a timer that runs when the test says.
// Every call is recorded in order ("open", "busy", "copy", "put",
// "offer 12345", "close", "after 500").
//
// Several instances of the program share one clipboard: a second fake made
// from the first (TFakeClipboard(first)) is another instance's view of the
// same formats, sequence and packet, with calls and a timer of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/delivery/clipboard.h"
#include "keys/message_pump.h"

class TFakeClipboard final : public TClipboard {
    struct TShared {
        std::vector<TClipboardFormat> Formats;
        uint32_t Sequence = 1;
        bool Excluded = false;
        // The instance whose packet is on the clipboard, if any.
        TFakeClipboard* PacketOf = nullptr;
        bool Taken = false;
    };

public:
    static constexpr uint32_t kText = 13; // CF_UNICODETEXT

    TFakeClipboard() : TFakeClipboard(std::make_shared<TShared>()) {}
    // Another instance on the same clipboard.
    explicit TFakeClipboard(TFakeClipboard& same) : TFakeClipboard(same.shared_) {}
    ~TFakeClipboard() override
    {
        if (shared_->PacketOf == this) shared_->PacketOf = nullptr;
    }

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
    std::optional<std::vector<TClipboardFormat>> CopyWithin(uint32_t waitMs, TMessagePump& pump,
                                                            bool& busy) override
    {
        busy = false;
        if (open_) Calls.push_back("copy while open");
        if (slowOwner) {
            Calls.push_back("copy too slow");
            pump.Pause(waitMs);
            return std::nullopt;
        }
        Calls.push_back("copy");
        std::vector<TClipboardFormat> copied = Formats;
        if (AfterCopy) std::exchange(AfterCopy, nullptr)();
        return copied;
    }
    void Put(const std::vector<TClipboardFormat>& formats) override
    {
        Calls.push_back(open_ ? "put" : "put while closed");
        Formats = formats;
        Excluded = false;
        shared_->PacketOf = nullptr;
        ++Sequence;
    }
    void OfferText(std::u16string_view text) override
    {
        Calls.push_back(open_ ? "offer " + Narrow(text) : "offer while closed");
        Formats = {{kText, Bytes(text)}};
        Excluded = true;
        shared_->PacketOf = this;
        shared_->Taken = false;
        looks_ = 0;
        ++Sequence;
    }
    bool Taken() override
    {
        if (!shared_->Taken && pasteAfterLooks != kNeverPastes && looks_++ >= pasteAfterLooks)
            shared_->Taken = true;
        return shared_->Taken;
    }
    uint32_t SequenceNumber() override { return Sequence; }
    TOtherPacket AskOtherInstance() override
    {
        TFakeClipboard* other = shared_->PacketOf;
        if (!other || other == this) return TOtherPacket::None;
        Calls.push_back("ask other");
        if (other->hung || !other->GiveBackAsked || !other->GiveBackAsked()) return TOtherPacket::NoAnswer;
        return shared_->PacketOf == other ? TOtherPacket::Stays : TOtherPacket::GivenBack;
    }
    void After(uint32_t ms, std::function<void()> run) override
    {
        if (run) Calls.push_back("after " + std::to_string(ms));
        timer_ = std::move(run);
    }

    // Another program sets its own text.
    void SetByOther(std::u16string_view text)
    {
        Formats = {{kText, Bytes(text)}};
        Excluded = false;
        shared_->PacketOf = nullptr;
        ++Sequence;
    }
    // The target reads the text offered (when pasteAfterLooks is
    // kNeverPastes, only so).
    void TargetPastes() { shared_->Taken = true; }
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
    static constexpr int kNeverPastes = -1;
    // Open fails this many times (kAlwaysBusy: always).
    int busyTries = 0;
    // The target takes an offered text when Taken has been asked this many
    // times after the offer (kNeverPastes: only by TargetPastes).
    int pasteAfterLooks = 0;
    // The owner does not hand over its content in time.
    bool slowOwner = false;
    // This instance answers no other (it hangs).
    bool hung = false;
    // Runs once right after the next copy (the user copies again then).
    std::function<void()> AfterCopy;
    std::vector<TClipboardFormat>& Formats;
    uint32_t& Sequence;
    bool& Excluded;
    std::vector<std::string> Calls;

private:
    explicit TFakeClipboard(std::shared_ptr<TShared> shared)
        : Formats(shared->Formats), Sequence(shared->Sequence), Excluded(shared->Excluded),
          shared_(std::move(shared))
    {
    }

    std::shared_ptr<TShared> shared_;
    bool open_ = false;
    int looks_ = 0;
    std::function<void()> timer_;
};
