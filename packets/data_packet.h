#pragma once
// Packet definitions: one way of cutting the received byte stream into
// packets (begin marker, end marker, fixed length or a length decided byte by
// byte by a callback, or the detector's timeout), together with the bytes of
// the packet it is collecting; and the ordered list of definitions that the
// detector feeds byte by byte.
//
// Markers and packet data are byte strings (std::string holding any byte,
// 0 included), compared byte for byte. The per-byte path (ProcessByte,
// FeedByte) allocates nothing: each definition allocates its buffer once.
//
// In a double-byte code page (Shift-JIS, GBK, Big5, Korean) the second byte
// of a character can equal an ASCII byte (the Shift-JIS katakana SO is
// 83 5C, 5C being a backslash): given the code page's lead bytes, the list
// cuts the stream into characters, and a marker only begins where a
// character does.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/core/component.h"
#include "packets/byte_set.h"

class TDataPacket;
class TDataPackets;

// Asked byte by byte whether the packet length is known; a callback that
// knows it sets PacketLength and sets isHandled.
using TDataPacketLengthEvent = std::function<void(TDataPacket* packet, uint8_t chData, bool& isHandled)>;

enum TPacketMode : uint8_t {
    pmIdle = 0,      // nothing can be detected; bytes are ignored
    pmWaitBegin = 1, // waiting for PacketBegin; bytes are not kept
    pmByLength = 2,  // collecting until the length is reached
    pmWaitEnd = 3,   // collecting until PacketEnd has been received
    pmByTimeout = 4, // collecting until the detector's timeout
};

// Matches a marker in a byte stream, one byte at a time. After a mismatch it
// only asks whether the mismatching byte can begin the marker (it looks back
// one byte, it is not a full prefix search), and after a complete match it
// starts afresh, so two occurrences never overlap.
class TMarkerMatcher {
public:
    explicit TMarkerMatcher(const std::string& marker = std::string()) { SetMarker(marker); }

    void SetMarker(const std::string& s);
    void RestartMarker() { MarkerPos_ = 1; }
    // True when b completes the marker; an empty marker never matches.
    // startsCharacter false: b is the second byte of a two-byte character,
    // where no marker begins (one that began before goes on byte by byte).
    bool MatchByte(uint8_t b, bool startsCharacter = true)
    {
        if (MarkerLength_ == 0) return false;
        if ((startsCharacter || MarkerPos_ > 1) && b == static_cast<uint8_t>(Marker_[MarkerPos_ - 1])) {
            if (++MarkerPos_ > MarkerLength_) {
                MarkerPos_ = 1;
                return true;
            }
            return false;
        }
        MarkerPos_ = startsCharacter && b == static_cast<uint8_t>(Marker_[0]) ? 2 : 1;
        return false;
    }

    // 1-based position in the marker of the next expected byte.
    int32_t MarkerPos() const { return MarkerPos_; }
    int32_t MarkerLength() const { return MarkerLength_; }
    const std::string& Marker() const { return Marker_; }

private:
    int32_t MarkerPos_ = 1;
    int32_t MarkerLength_ = 0;
    std::string Marker_;
};

class TDataPacket : public TObject {
public:
    static constexpr int32_t kDefaultBufferSize = 16384;
    static constexpr int32_t kMinBufferSize = 512;

    // A definition of the given list (or of none). It detects nothing until
    // its first ResetState.
    explicit TDataPacket(TDataPackets* collection = nullptr);
    ~TDataPacket() override;
    const char* ClassName() const override { return "TDataPacket"; }

    // --- published settings ---------------------------------------------
    std::string Caption;
    std::string PacketBegin;  // empty: no begin marker
    std::string PacketEnd;    // empty: no end marker
    int32_t PacketLength = 0; // 0 or less: no length
    bool Active = true;
    bool ResetOthers = false;
    bool PacketEndByTimeout = false;
    TDataPacketLengthEvent OnPacketLength;

    // Copies the published settings (not OnPacketLength, not the run-time
    // state) from another definition; any other source raises EConvertError.
    void Assign(const TObject* source);

    // Caption when it holds a character above the space character, else the
    // class name.
    std::string DisplayName() const;
    // The bytes collected for the current packet.
    std::string PacketData() const;

    void SetBufferSize(int32_t size);
    void ResetState();
    // One received byte; true when a packet is complete. startsCharacter
    // false: b is the second byte of a two-byte character.
    inline bool ProcessByte(uint8_t b, bool startsCharacter = true);
    // Asked at the detector's timeout: true when there is a packet to report.
    bool IsTimeoutPacket();

    // --- run-time state (read-only) --------------------------------------
    TDataPackets* Collection() const { return collection_; }
    int Index() const;
    TPacketMode Mode() const { return mode_; }
    int32_t DataCount() const { return dataCount_; }
    int32_t BufferSize() const { return bufferSize_; }
    const uint8_t* Buffer() const { return reinterpret_cast<const uint8_t*>(buffer_.get()); }
    const TMarkerMatcher& Matcher() const { return matcher_; }
    bool HasLengthHandler() const { return static_cast<bool>(lengthHandler_); }

protected:
    TPacketMode SelectCollectMode();
    void TrimToLength();

private:
    bool AskLengthHandler(uint8_t b);
    bool LengthStep(uint8_t b);
    bool BeginMarkerComplete();
    bool EndMarkerComplete();
    void BufferFull();

    TDataPackets* collection_;
    TMarkerMatcher matcher_;
    TPacketMode mode_ = pmIdle;
    // char8_t, not uint8_t: stores into the buffer cannot alias the other
    // members, so the per-byte path keeps them in registers.
    std::unique_ptr<char8_t[]> buffer_;
    int32_t dataCount_ = 0;
    TDataPacketLengthEvent lengthHandler_;
    int32_t bufferSize_ = 0;
    uint32_t resetCount_ = 0; // tells a length callback that reset its own definition
};

// The owned, ordered list of definitions; index 0 is the first.
class TDataPackets : public TObject {
public:
    explicit TDataPackets(TComponent* owner = nullptr) : owner_(owner) {}
    ~TDataPackets() override;
    const char* ClassName() const override { return "TDataPackets"; }

    TComponent* Owner() const { return owner_; }

    int Count() const { return static_cast<int>(items_.size()); }
    // The definition at index; raises Exception when out of range.
    TDataPacket* Items(int index) const;
    TDataPacket* operator[](int index) const { return Items(index); }
    int IndexOf(const TDataPacket* packet) const;

    // A new definition at the end of the list.
    TDataPacket* Add();
    void Delete(int index);
    void Clear();
    // Clears the list and adds a copy (Assign) of each definition of source.
    void Assign(const TDataPackets& source);

    // The lead bytes of the stream's double-byte code page; none (the
    // default) for a code page of one byte per character. The stream is cut
    // into characters from the next byte on.
    void SetLeadBytes(const TByteSet& leadBytes);
    const TByteSet& LeadBytes() const { return leadBytes_; }
    // Called when a definition's buffer was full: count bytes collected
    // without an end are dropped, and the packet starts again at the start
    // of the buffer. Called from the per-byte path: it must not change the
    // list.
    std::function<void(TDataPacket& packet, int32_t count)> OnBufferFull;

    // The index of the definition that completed a packet on b, or -1.
    inline int FeedByte(uint8_t b);
    // The index of the definition to report at a timeout, or -1.
    int CheckTimeout();
    void ResetAll();
    void ResetAllExcept(int index);

private:
    TComponent* owner_;
    std::vector<std::unique_ptr<TDataPacket>> items_;
    TByteSet leadBytes_;
    bool afterLeadByte_ = false; // the last byte began a two-byte character
};

// The per-byte path, inline: one store and one comparison per definition.
bool TDataPacket::ProcessByte(uint8_t b, bool startsCharacter)
{
    if (!Active || mode_ == pmIdle) return false;
    if (mode_ == pmWaitBegin) {
        // Bytes before the begin marker are not kept.
        return matcher_.MatchByte(b, startsCharacter) && BeginMarkerComplete();
    }
    if (dataCount_ < bufferSize_)
        buffer_[dataCount_++] = static_cast<char8_t>(b);
    else
        BufferFull(); // starts over; the byte is dropped
    switch (mode_) {
    case pmWaitEnd: return matcher_.MatchByte(b, startsCharacter) && EndMarkerComplete();
    case pmByLength: return LengthStep(b);
    default: // pmByTimeout
        return false;
    }
}

int TDataPackets::FeedByte(uint8_t b)
{
    // The second byte of a two-byte character is never a control character
    // or a blank: after a lead byte, such a byte begins a character of its
    // own (as the text decoder reads it).
    bool startsCharacter = true;
    if (afterLeadByte_ && b > 0x20) {
        startsCharacter = false;
        afterLeadByte_ = false;
    } else {
        afterLeadByte_ = leadBytes_.Has(b);
    }
    // Count is read each time: a length callback may change the list.
    for (size_t i = 0; i < items_.size(); ++i) {
        TDataPacket& packet = *items_[i];
        if (packet.ProcessByte(b, startsCharacter)) {
            if (packet.ResetOthers) ResetAllExcept(static_cast<int>(i));
            return static_cast<int>(i);
        }
    }
    return -1;
}
