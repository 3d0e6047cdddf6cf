/*
 * Records what a data receiver is given: blocks, the handled flag on entry, nesting depth, calls
 * from other threads and medium events. Attaching to a medium registers for its events and its
 * destruction, and Notification drops the pointer when the medium goes first.
 */
#include "tools/testsupport/recording_receiver.h"

#include <algorithm>

TRecordingReceiver::TRecordingReceiver(TJournal* journal, TComponent* owner)
    : TDataReceiver(owner), journal_(journal)
{
}

TRecordingReceiver::~TRecordingReceiver()
{
    SendFreeNotifications();
    AttachMedium(nullptr);
}

void TRecordingReceiver::ProcessData(const uint8_t* data, int count, bool& handled)
{
    // Counts calls nested within one another and counts back even if OnBlock throws. A MaxDepth of
    // 2 means a block arrived while another was being handled.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(depth_);
    MaxDepth = std::max(MaxDepth, depth_);
    ++Calls;
    if (count < 1) ++EmptyBlocks;
    if (std::this_thread::get_id() != owningThread_) ++ForeignThreadCalls;
    // A negative count is stored as an empty block.
    const std::string block(reinterpret_cast<const char*>(data), count > 0 ? static_cast<size_t>(count) : 0);
    Blocks.push_back(block);
    HandledSeen.push_back(handled);
    Received += block;
    if (SetHandled) handled = true;
    // Comes last, so a callback that throws or re-enters finds this block already recorded.
    if (OnBlock) OnBlock(data, count);
}

void TRecordingReceiver::AttachMedium(TDataMedium* medium)
{
    // Attaching the same medium again skips this step but registers once more below.
    if (medium_ && medium_ != medium) medium_->UnregisterMediumEvent(this);
    medium_ = medium;
    if (medium) {
        medium->FreeNotification(this);
        medium->RegisterMediumEvent(this);
    }
}

void TRecordingReceiver::MediumEvent(TObject*, int kind)
{
    if (kind == mekOpened) ++Opened;
    if (kind == mekClosed) ++Closed;
    if (kind == mekPortChanged) ++PortChanged;
    if (journal_) journal_->push_back(MediumEventName(kind));
}

void TRecordingReceiver::Notification(TComponent* component, TOperation operation)
{
    TDataReceiver::Notification(component, operation);
    // Without this, the AttachMedium(nullptr) in the destructor would call into a destroyed
    // medium.
    if (operation == TOperation::opRemove && component == medium_) medium_ = nullptr;
}

std::string MediumEventName(int kind)
{
    switch (kind) {
    case mekClosed: return "mekClosed";
    case mekOpened: return "mekOpened";
    case mekPortChanged: return "mekPortChanged";
    }
    return "medium event " + std::to_string(kind);
}
