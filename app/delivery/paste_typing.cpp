#include "app/delivery/paste_typing.h"

#include "keys/sendkeys.h"

namespace {

constexpr uint32_t kClipboardRetryMs = 20;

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

bool TPasteTyping::OpenWithin(TMessagePump& pump, uint32_t waitMs)
{
    for (uint32_t waited = 0;; waited += kClipboardRetryMs) {
        if (clipboard_.Open()) return true;
        if (waited >= waitMs) return false;
        pump.Pause(kClipboardRetryMs);
    }
}

std::optional<size_t> TPasteTyping::Type(const TTypingPlatform& platform,
                                         const std::vector<TPacketPart>& parts,
                                         const std::u16string& pasteKeys, uint32_t keyDelayMs,
                                         uint32_t restoreMs)
{
    size_t left = 0;
    bool pasted = false;
    // Also when typing stops half-way: the user's clipboard comes back.
    struct TRestoreLater {
        TPasteTyping& paste;
        const bool& pasted;
        uint32_t ms;
        ~TRestoreLater()
        {
            if (pasted && paste.kept_) paste.clipboard_.After(ms, [p = &paste] { p->Restore(); });
        }
    } restoreLater{*this, pasted, restoreMs};
    std::vector<TPacketPart> keys;
    bool keysBefore = false;
    const auto typeKeys = [&] {
        keysBefore = false;
        for (const TPacketPart& k : keys) keysBefore = keysBefore || !k.Text.empty();
        if (keysBefore) left += TypePacketParts(platform, keys, keyDelayMs);
        keys.clear();
    };
    for (const TPacketPart& part : parts) {
        if (part.IsKeyString || part.Text.empty()) {
            keys.push_back(part);
            continue;
        }
        const std::u16string text = PastedText(part.Text, &left);
        if (text.empty()) continue;
        // The clipboard is asked for before the first key: a busy one
        // leaves the whole packet to the keys.
        if (!OpenWithin(platform.Pump, kClipboardWaitMs)) {
            if (!pasted) return std::nullopt;
            keys.push_back({false, part.Text});
            continue;
        }
        typeKeys();
        // The user's clipboard is kept once; while our text is still there,
        // what was kept before stays the one to give back.
        if (restoreMs > 0 && (!kept_ || clipboard_.SequenceNumber() != ours_)) kept_ = clipboard_.Copy();
        clipboard_.PutText(text);
        clipboard_.Close();
        ours_ = clipboard_.SequenceNumber();
        pasted = true;
        // The key delay spaces the keys before from the paste keys too.
        if (keysBefore && keyDelayMs > 0) platform.Pump.Pause(keyDelayMs);
        TypePacketParts(platform, {{true, pasteKeys}}, keyDelayMs);
        // The target reads the clipboard before the next keys come.
        platform.Pump.Pause(keyDelayMs > 0 ? keyDelayMs : kPastePauseMs);
    }
    typeKeys();
    return left;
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
