#pragma once
// Typing by pasting: a packet's text parts go through the clipboard and
// the paste keys, its key strings as keys between them, in order. After
// each paste, a pause (the key delay, or 50 ms) lets the target read the
// clipboard before the next keys. The user's clipboard (every format that
// can be copied) is kept from the first paste and given back restoreMs
// after the last, on a timer, only when the clipboard still holds our
// text; a packet meanwhile keeps what was kept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/delivery/clipboard.h"
#include "keys/packet_typing.h"

inline constexpr uint32_t kPastePauseMs = 50;
// How long a clipboard held open by another program is waited for.
inline constexpr uint32_t kClipboardWaitMs = 1000;

class TPasteTyping {
public:
    explicit TPasteTyping(TClipboard& clipboard) : clipboard_(clipboard) {}

    // Types the parts; nothing when the clipboard stayed busy for
    // kClipboardWaitMs at the first paste (nothing typed yet: the caller
    // types by keys). Else the characters left out of the text parts.
    std::optional<size_t> Type(const TTypingPlatform& platform, const std::vector<TPacketPart>& parts,
                               const std::u16string& pasteKeys, uint32_t keyDelayMs, uint32_t restoreMs);

private:
    bool OpenWithin(TMessagePump& pump, uint32_t waitMs);
    void Restore();

    TClipboard& clipboard_;
    std::optional<std::vector<TClipboardFormat>> kept_;
    uint32_t ours_ = 0;
};

// The text as it is pasted: line ends as CR LF, the characters that are
// never typed left out (counted in *left).
std::u16string PastedText(std::u16string_view text, size_t* left);
