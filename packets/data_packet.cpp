#include "data_packet.h"

#include <algorithm>
#include <cstring>

#include "components/core/sysutils.h"

// --- TMarkerMatcher -------------------------------------------------------

void TMarkerMatcher::SetMarker(const std::string& s)
{
    Marker_ = s; // reuses the string's storage when it is large enough
    MarkerLength_ = static_cast<int32_t>(s.size());
    MarkerPos_ = 1;
}

// --- TDataPacket ----------------------------------------------------------

TDataPacket::TDataPacket(TDataPackets* collection) : collection_(collection)
{
    SetBufferSize(kDefaultBufferSize);
    Active = true;
}

TDataPacket::~TDataPacket()
{
    Active = false;
}

void TDataPacket::Assign(const TObject* source)
{
    // Only a packet definition can be assigned (no class derives from it;
    // the products are built without run-time type information).
    if (source && std::strcmp(source->ClassName(), ClassName()) == 0) {
        const auto* other = static_cast<const TDataPacket*>(source);
        if (other == this) return;
        Active = other->Active;
        ResetOthers = other->ResetOthers;
        Caption = other->Caption;
        PacketBegin = other->PacketBegin;
        PacketEnd = other->PacketEnd;
        PacketLength = other->PacketLength;
        PacketEndByTimeout = other->PacketEndByTimeout;
        return;
    }
    throw EConvertError(std::string("Cannot assign a ") + (source ? source->ClassName() : "nil") + " to a " +
                        ClassName());
}

std::string TDataPacket::DisplayName() const
{
    for (char c : Caption)
        if (static_cast<unsigned char>(c) > ' ') return Caption;
    return ClassName();
}

std::string TDataPacket::PacketData() const
{
    return std::string(reinterpret_cast<const char*>(buffer_.get()), static_cast<size_t>(dataCount_));
}

int TDataPacket::Index() const
{
    return collection_ ? collection_->IndexOf(this) : -1;
}

void TDataPacket::SetBufferSize(int32_t size)
{
    if (size < kMinBufferSize) size = kMinBufferSize;
    if (size == bufferSize_ && buffer_) return;
    buffer_.reset(); // the old block goes before the new one is taken
    bufferSize_ = 0;
    dataCount_ = 0;
    buffer_.reset(new char8_t[static_cast<size_t>(size)]());
    bufferSize_ = size;
}

void TDataPacket::ResetState()
{
    ++resetCount_;
    dataCount_ = 0;
    if (OnPacketLength || lengthHandler_) lengthHandler_ = OnPacketLength;
    if (!PacketBegin.empty()) {
        matcher_.SetMarker(PacketBegin);
        mode_ = pmWaitBegin;
    } else {
        mode_ = SelectCollectMode();
    }
}

TPacketMode TDataPacket::SelectCollectMode()
{
    if (!PacketEnd.empty()) {
        matcher_.SetMarker(PacketEnd);
        return pmWaitEnd;
    }
    if (PacketLength > 0 || lengthHandler_) return pmByLength;
    if (PacketEndByTimeout) return pmByTimeout;
    return pmIdle;
}

bool TDataPacket::AskLengthHandler(uint8_t b)
{
    // The callback runs from a local copy (moved, so nothing is allocated):
    // it may reset or reconfigure its own definition while it runs. When it
    // fails, or leaves the length open, the working copy stays in place
    // unless the definition was reset meanwhile.
    TDataPacketLengthEvent handler = std::move(lengthHandler_);
    const uint32_t resets = resetCount_;
    struct Restore {
        TDataPacket& packet;
        TDataPacketLengthEvent& handler;
        uint32_t resets;
        bool keep = true;
        ~Restore()
        {
            if (keep && packet.resetCount_ == resets) packet.lengthHandler_ = std::move(handler);
        }
    } restore{*this, handler, resets};
    bool isHandled = false;
    handler(this, b, isHandled);
    restore.keep = !isHandled;
    return isHandled;
}

bool TDataPacket::LengthStep(uint8_t b)
{
    const bool isHandled = lengthHandler_ ? AskLengthHandler(b) : true;
    if (!isHandled || dataCount_ < PacketLength) return false;
    TrimToLength(); // does nothing by length; kept for the one order of steps
    return true;
}

bool TDataPacket::BeginMarkerComplete()
{
    // The packet's data begins with the begin marker.
    const int32_t n = std::min(matcher_.MarkerLength(), bufferSize_);
    std::memcpy(buffer_.get(), matcher_.Marker().data(), static_cast<size_t>(n));
    dataCount_ = n;
    mode_ = SelectCollectMode();
    // A begin marker with nothing after it is a packet by itself.
    if (mode_ != pmIdle) return false;
    TrimToLength();
    return true;
}

void TDataPacket::BufferFull()
{
    const int32_t count = dataCount_;
    dataCount_ = 0;
    if (collection_ && collection_->OnBufferFull) collection_->OnBufferFull(*this, count);
}

bool TDataPacket::EndMarkerComplete()
{
    TrimToLength();
    return true;
}

void TDataPacket::TrimToLength()
{
    if (mode_ == pmByLength || !PacketBegin.empty() || PacketLength <= 0 || dataCount_ <= PacketLength)
        return;
    std::memmove(buffer_.get(), buffer_.get() + (dataCount_ - PacketLength),
                 static_cast<size_t>(PacketLength));
    dataCount_ = PacketLength;
}

bool TDataPacket::IsTimeoutPacket()
{
    if (!PacketEndByTimeout) return false;
    TrimToLength();
    return dataCount_ > 0;
}

// --- TDataPackets ---------------------------------------------------------

TDataPackets::~TDataPackets()
{
    Clear();
}

TDataPacket* TDataPackets::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)].get();
}

int TDataPackets::IndexOf(const TDataPacket* packet) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == packet) return static_cast<int>(i);
    return -1;
}

TDataPacket* TDataPackets::Add()
{
    items_.push_back(std::make_unique<TDataPacket>(this));
    return items_.back().get();
}

void TDataPackets::Delete(int index)
{
    Items(index); // range check
    std::unique_ptr<TDataPacket> gone = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
}

void TDataPackets::Clear()
{
    // Last first, each taken out of the list before it is freed.
    while (!items_.empty()) {
        std::unique_ptr<TDataPacket> gone = std::move(items_.back());
        items_.pop_back();
    }
}

void TDataPackets::Assign(const TDataPackets& source)
{
    if (&source == this) return; // clearing first would lose every definition
    Clear();
    for (const auto& item : source.items_) Add()->Assign(item.get());
}

int TDataPackets::CheckTimeout()
{
    for (int i = 0; i < Count(); ++i) {
        TDataPacket& packet = *items_[static_cast<size_t>(i)];
        if (packet.IsTimeoutPacket()) {
            if (packet.ResetOthers) ResetAllExcept(i);
            return i;
        }
    }
    return -1;
}

void TDataPackets::SetLeadBytes(const TByteSet& leadBytes)
{
    leadBytes_ = leadBytes;
    afterLeadByte_ = false;
}

void TDataPackets::ResetAll()
{
    afterLeadByte_ = false; // the stream starts anew
    for (int i = 0; i < Count(); ++i) items_[static_cast<size_t>(i)]->ResetState();
}

void TDataPackets::ResetAllExcept(int index)
{
    for (int i = 0; i < Count(); ++i)
        if (i != index) items_[static_cast<size_t>(i)]->ResetState();
}
