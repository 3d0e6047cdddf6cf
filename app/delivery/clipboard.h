#pragma once
// The clipboard as pasting needs it: what it holds in every format that
// can be copied (read within a time limit), a packet's text offered on it
// and rendered only when a program asks for it, its sequence number, the
// packets of other SerWedge instances, and a timer of the main thread to
// give it back later. clipboard_win.cpp is user32's; tests use a fake that
// records the calls.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMessagePump;

// One format's data as bytes. A format whose data is a handle of another
// kind (a metafile) is kept in a form of the system implementation's own.
struct TClipboardFormat {
    uint32_t Format = 0;
    std::string Data;
    bool operator==(const TClipboardFormat&) const = default;
};

// What stands on the clipboard when another SerWedge instance may have put
// a packet there.
enum class TOtherPacket {
    None,      // no packet of another instance
    GivenBack, // there was one: that instance has given its user's content back
    Stays,     // there is one, and its instance keeps nothing to give back
    NoAnswer,  // there is one, and its instance did not answer
};

class TClipboard {
public:
    virtual ~TClipboard() = default;
    // False while another program holds it open.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Not open: what it holds, each format whose data can be copied, read
    // with the clipboard opened apart from the calling thread, so that an
    // owner that renders its formats slowly (or never) holds the caller up
    // no longer than waitMs; meanwhile pump handles what is sent to the
    // caller's windows. nullopt when it could not be read within waitMs;
    // busy then tells that another program held it open all that time.
    virtual std::optional<std::vector<TClipboardFormat>> CopyWithin(uint32_t waitMs, TMessagePump& pump,
                                                                    bool& busy) = 0;
    // While open: empties it and puts these formats.
    virtual void Put(const std::vector<TClipboardFormat>& formats) = 0;
    // While open: empties it and offers the text as Unicode text, rendered
    // when a program first asks for it (Taken), marked as a SerWedge packet
    // and to stay out of the clipboard history, the cloud clipboard and the
    // clipboard monitors.
    virtual void OfferText(std::u16string_view text) = 0;
    // Whether a program has asked for the text offered last.
    virtual bool Taken() = 0;
    // GetClipboardSequenceNumber: changes with every change of it.
    virtual uint32_t SequenceNumber() = 0;
    // Not open: when it holds another SerWedge instance's packet, asks that
    // instance to give its user's content back now (GiveBackAsked there).
    virtual TOtherPacket AskOtherInstance() = 0;
    // Runs, on this thread, when another instance asks for the user's
    // content back; false refuses (a paste of ours is under way).
    std::function<bool()> GiveBackAsked;
    // Runs run once, ms milliseconds from now, on this thread; a run that
    // waits is replaced.
    virtual void After(uint32_t ms, std::function<void()> run) = 0;
};

// The system's clipboard in Windows builds, none (nullptr) elsewhere.
TClipboard* DefaultClipboard();
