#pragma once
// Typing by pasting: a packet's text parts go through the clipboard and
// the paste keys, its key strings as keys between them, in order.
//
// Each text is offered on the clipboard and rendered only when the target
// asks for it, so the next keys (the end key) wait until the target has
// taken the text, up to kPasteTakeLimitMs; a text never taken stops the
// packet (EPasteNotTaken) and the user's clipboard comes back at once.
// After each take, the next keys go only where the packet's check says
// (the packet's window, as with a key delay's pauses).
//
// The user's clipboard (every format that can be copied) is kept before
// the first paste and given back restoreMs after the last take, on a
// timer, only when the clipboard still holds our text; a packet meanwhile
// keeps what was kept. Copying it waits no longer than kClipboardSaveMs
// for a slow owner; a packet of another SerWedge instance on the clipboard
// is not the user's: that instance gives the user's content back first.
// Whatever is kept is given back when the object ends (the program ends).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/delivery/clipboard.h"
#include "keys/key_injector.h"
#include "keys/packet_typing.h"

// How long the target may take to read the clipboard after the paste keys.
inline constexpr uint32_t kPasteTakeLimitMs = 5000;
// How long a clipboard held open by another program is waited for.
inline constexpr uint32_t kClipboardWaitMs = 1000;
// How long the clipboard's owner may take to hand over its content.
inline constexpr uint32_t kClipboardSaveMs = 2000;

inline constexpr char kNotPastedWhy[] = "the window did not paste within 5 s";
// Why packets go by keys (told once until a paste goes through again).
inline constexpr char kClipboardBusyLine[] =
    "The clipboard is held open by another program: packets are typed by keys";
inline constexpr char kClipboardSlowLine[] =
    "The clipboard's owner did not hand over its content within 2 s: packets are typed by keys";
inline constexpr char kClipboardOtherInstanceLine[] =
    "Another SerWedge did not give the clipboard back: packets are typed by keys";

// The target did not take the text within kPasteTakeLimitMs. NotTyped: the
// packet from that text on, key strings as written.
class EPasteNotTaken : public ETypingStopped {
public:
    EPasteNotTaken(size_t typed, size_t total, std::u16string notTyped)
        : ETypingStopped(typed, total, std::move(notTyped), kNotPastedWhy)
    {
    }
};

// Why a packet went by keys instead.
enum class TPasteRefusal {
    None,
    Busy,          // held open by another program
    SlowOwner,     // its content could not be copied in time
    OtherInstance, // another instance's packet, whose instance did not answer
};

class TPasteTyping {
public:
    explicit TPasteTyping(TClipboard& clipboard);
    ~TPasteTyping();
    TPasteTyping(const TPasteTyping&) = delete;
    TPasteTyping& operator=(const TPasteTyping&) = delete;

    // Types the parts; nothing when the clipboard could not be used at the
    // first paste (nothing typed yet: the caller types by keys; Refusal
    // says why). Else the characters left out of the text parts. goOn:
    // asked after each take and key delay pause before the next keys; it
    // may wait, and false stops the packet (ETypingStopped).
    std::optional<size_t> Type(const TTypingPlatform& platform, const std::vector<TPacketPart>& parts,
                               const std::u16string& pasteKeys, uint32_t keyDelayMs, uint32_t restoreMs,
                               const std::function<bool()>& goOn = {});
    TPasteRefusal Refusal() const { return refusal_; }

    // Gives the user's clipboard back now, if it is kept and our text is
    // still there.
    void RestoreNow();

private:
    bool OpenWithin(TMessagePump& pump, uint32_t waitMs);
    // Keeps the user's clipboard before our text goes there; false (and
    // refusal_) when it cannot be had.
    bool KeepUsersClipboard(TMessagePump& pump, uint32_t restoreMs);
    // Keeps it and opens the clipboard, holding what was kept; false (and
    // refusal_) when it cannot.
    bool OpenKept(TMessagePump& pump, uint32_t restoreMs);
    bool WaitTaken(TMessagePump& pump);
    void Restore();

    TClipboard& clipboard_;
    std::optional<std::vector<TClipboardFormat>> kept_;
    uint32_t ours_ = 0;
    // The sequence number of what was kept, read before it was copied.
    uint32_t keptAt_ = 0;
    // Offered and not yet taken: another instance is refused meanwhile.
    bool offering_ = false;
    TPasteRefusal refusal_ = TPasteRefusal::None;
};

// The text as it is pasted: line ends as CR LF, the characters that are
// never typed left out (counted in *left).
std::u16string PastedText(std::u16string_view text, size_t* left);
