#include "app/delivery/paste_typing.h"

#include "keys/sendkeys.h"

namespace {

constexpr uint32_t kClipboardRetryMs = 20;
// How often the wait for the target's take looks.
constexpr uint32_t kTakeLookMs = 10;

// Where a packet stands among its parts, for what a stop reports: text
// parts count their characters, a key string one stroke (an end key is one
// key, mostly).
struct TProgress {
    const std::vector<TPacketPart>& Parts;
    size_t Typed = 0;

    static size_t Strokes(const TPacketPart& part) { return part.IsKeyString ? 1 : part.Text.size(); }
    // The rest from part `from` on: its strokes and its text as written.
    size_t RestStrokes(size_t from) const
    {
        size_t n = 0;
        for (size_t i = from; i < Parts.size(); ++i) n += Parts[i].Text.empty() ? 0 : Strokes(Parts[i]);
        return n;
    }
    std::u16string RestText(size_t from) const
    {
        std::u16string text;
        for (size_t i = from; i < Parts.size(); ++i) text += Parts[i].Text;
        return text;
    }
    [[noreturn]] void StopAt(size_t from, const char* why) const
    {
        throw ETypingStopped(Typed, Typed + RestStrokes(from), RestText(from), why);
    }
};

} // namespace

std::u16string PastedText(std::u16string_view text, size_t* left)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += u"\r\n";
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (IsNeverTypedCharacter(c)) {
            if (left) ++*left;
        } else {
            out += c;
        }
    }
    return out;
}

TPasteTyping::TPasteTyping(TClipboard& clipboard) : clipboard_(clipboard)
{
    // Another instance about to paste: what we kept goes back first, unless
    // our own text still waits for its target.
    clipboard_.GiveBackAsked = [this] {
        if (offering_) return false;
        RestoreNow();
        return true;
    };
}

TPasteTyping::~TPasteTyping()
{
    clipboard_.GiveBackAsked = nullptr;
    // The program ends: the user's content must not stay replaced by a
    // packet.
    RestoreNow();
    clipboard_.After(0, nullptr);
}

bool TPasteTyping::OpenWithin(TMessagePump& pump, uint32_t waitMs)
{
    for (uint32_t waited = 0;; waited += kClipboardRetryMs) {
        if (clipboard_.Open()) return true;
        if (waited >= waitMs) return false;
        pump.Pause(kClipboardRetryMs);
    }
}

bool TPasteTyping::KeepUsersClipboard(TMessagePump& pump, uint32_t restoreMs)
{
    // Our text is still there: what was kept before stays the one to give
    // back.
    keptAt_ = clipboard_.SequenceNumber();
    if (kept_ && keptAt_ == ours_) return true;
    kept_.reset();
    if (restoreMs == 0) return true;
    switch (clipboard_.AskOtherInstance()) {
    case TOtherPacket::None: break;
    case TOtherPacket::GivenBack: keptAt_ = clipboard_.SequenceNumber(); break;
    case TOtherPacket::Stays: return true; // nothing of the user's there
    case TOtherPacket::NoAnswer: refusal_ = TPasteRefusal::OtherInstance; return false;
    }
    bool busy = false;
    kept_ = clipboard_.CopyWithin(kClipboardSaveMs, pump, busy);
    if (!kept_) refusal_ = busy ? TPasteRefusal::Busy : TPasteRefusal::SlowOwner;
    return kept_.has_value();
}

bool TPasteTyping::OpenKept(TMessagePump& pump, uint32_t restoreMs)
{
    // What was kept must be what the clipboard holds when our text
    // replaces it: a copy made just before the user copied again is kept
    // anew.
    for (int tries = 0; tries < 3; ++tries) {
        if (!KeepUsersClipboard(pump, restoreMs)) return false;
        if (!OpenWithin(pump, kClipboardWaitMs)) break;
        if (clipboard_.SequenceNumber() == keptAt_) return true;
        clipboard_.Close();
    }
    if (refusal_ == TPasteRefusal::None) refusal_ = TPasteRefusal::Busy;
    return false;
}

bool TPasteTyping::WaitTaken(TMessagePump& pump)
{
    for (uint32_t waited = 0; waited < kPasteTakeLimitMs; waited += kTakeLookMs) {
        if (clipboard_.Taken()) return true;
        pump.Pause(kTakeLookMs);
    }
    return clipboard_.Taken();
}

std::optional<size_t> TPasteTyping::Type(const TTypingPlatform& platform,
                                         const std::vector<TPacketPart>& parts,
                                         const std::u16string& pasteKeys, uint32_t keyDelayMs,
                                         uint32_t restoreMs, const std::function<bool()>& goOn)
{
    refusal_ = TPasteRefusal::None;
    size_t left = 0;
    bool taken = false;
    // Also when typing stops half-way: the user's clipboard comes back
    // restoreMs after the target took our text.
    struct TRestoreLater {
        TPasteTyping& paste;
        const bool& taken;
        uint32_t ms;
        ~TRestoreLater()
        {
            paste.offering_ = false;
            if (taken && paste.kept_) paste.clipboard_.After(ms, [p = &paste] { p->Restore(); });
        }
    } restoreLater{*this, taken, restoreMs};
    TProgress progress{parts};
    bool pasted = false;
    std::vector<TPacketPart> keys;
    size_t keysFrom = 0; // the part where the waiting keys begin
    bool keysBefore = false;
    const auto typeKeys = [&] {
        keysBefore = false;
        for (const TPacketPart& k : keys) keysBefore = keysBefore || !k.Text.empty();
        if (keysBefore) {
            try {
                left += TypePacketParts(platform, keys, keyDelayMs, nullptr, nullptr, goOn);
            } catch (const ETypingStopped& stopped) {
                // Counted within the whole packet.
                size_t rest = 0;
                for (size_t i = keysFrom + keys.size(); i < parts.size(); ++i)
                    rest += parts[i].Text.empty() ? 0 : TProgress::Strokes(parts[i]);
                throw ETypingStopped(progress.Typed + stopped.Typed, progress.Typed + stopped.Total + rest,
                                     stopped.NotTyped + progress.RestText(keysFrom + keys.size()),
                                     stopped.Why.c_str());
            }
            for (const TPacketPart& k : keys) progress.Typed += k.Text.empty() ? 0 : TProgress::Strokes(k);
        }
        keys.clear();
    };
    // Before the next keys, after a pause: they go only where goOn says.
    const auto mayGoOn = [&](size_t next) {
        if (goOn && !goOn()) progress.StopAt(next, kStoppedByCheck);
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        const TPacketPart& part = parts[i];
        if (part.IsKeyString || part.Text.empty()) {
            if (keys.empty()) keysFrom = i;
            keys.push_back(part);
            continue;
        }
        // Counted once it is pasted: typed by keys, the keys count it.
        size_t leftOut = 0;
        const std::u16string text = PastedText(part.Text, &leftOut);
        if (text.empty()) {
            left += leftOut;
            if (keys.empty()) keysFrom = i;
            keys.push_back({false, {}});
            continue;
        }
        // The user's clipboard is kept, and the clipboard had, before the
        // first key: a clipboard that cannot be used leaves the whole packet
        // to the keys.
        if (!OpenKept(platform.Pump, restoreMs)) {
            if (!pasted) {
                // Kept for nothing, unless our text from before is there.
                if (clipboard_.SequenceNumber() != ours_) kept_.reset();
                return std::nullopt;
            }
            if (keys.empty()) keysFrom = i;
            keys.push_back({false, part.Text});
            continue;
        }
        bool keysWait = false;
        for (const TPacketPart& k : keys) keysWait = keysWait || !k.Text.empty();
        if (keysWait) {
            clipboard_.Close();
            typeKeys();
            // The key delay spaces the keys before from the paste keys too.
            if (keysBefore && keyDelayMs > 0) {
                platform.Pump.Pause(keyDelayMs);
                mayGoOn(i);
            }
            // The keys may have taken their time: what the user copied
            // meanwhile is kept.
            if (!OpenKept(platform.Pump, restoreMs)) {
                keysFrom = i;
                keys.push_back({false, part.Text});
                continue;
            }
        }
        clipboard_.OfferText(text);
        clipboard_.Close();
        ours_ = clipboard_.SequenceNumber();
        pasted = true;
        left += leftOut;
        offering_ = true;
        try {
            TypePacketParts(platform, {{true, pasteKeys}}, keyDelayMs);
        } catch (...) {
            // Nothing will paste it: the user's content goes back at once.
            offering_ = false;
            RestoreNow();
            throw;
        }
        if (!WaitTaken(platform.Pump)) {
            offering_ = false;
            // Nobody read it: the user's content goes back at once.
            RestoreNow();
            throw EPasteNotTaken(progress.Typed, progress.Typed + progress.RestStrokes(i),
                                 progress.RestText(i));
        }
        offering_ = false;
        taken = true;
        progress.Typed += TProgress::Strokes(part);
        if (i + 1 < parts.size()) {
            if (keyDelayMs > 0) platform.Pump.Pause(keyDelayMs);
            mayGoOn(i + 1);
        }
    }
    typeKeys();
    return left;
}

void TPasteTyping::RestoreNow()
{
    if (!kept_) return;
    // No time to wait (the program ends, another instance asks): a few
    // tries at once; else the timer's restore goes on trying.
    for (int tries = 0; tries < 5; ++tries) {
        if (!clipboard_.Open()) continue;
        // Something else put its own content there meanwhile: it stays.
        if (clipboard_.SequenceNumber() == ours_) clipboard_.Put(*kept_);
        clipboard_.Close();
        kept_.reset();
        return;
    }
}

void TPasteTyping::Restore()
{
    if (!kept_) return;
    if (!clipboard_.Open()) {
        // Held by another program now: try again shortly.
        clipboard_.After(kClipboardRetryMs * 5, [this] { Restore(); });
        return;
    }
    // Something else put its own content there meanwhile: it stays.
    if (clipboard_.SequenceNumber() == ours_) clipboard_.Put(*kept_);
    clipboard_.Close();
    kept_.reset();
}
