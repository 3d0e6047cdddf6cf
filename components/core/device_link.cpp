/*
 * Holds what links have in common: attaching the receiver, announcing a close, counting receive
 * holds and sending steps as plain bytes. The receiver is not owned; it is forgotten when its
 * destruction notice arrives.
 */
#include "components/core/device_link.h"

#include <exception>

TDeviceLink::~TDeviceLink()
{
    *alive_ = false;
    // Detaches the receiver while this part of the link still exists.
    SetDataProcessor(nullptr);
}

void TDeviceLink::SetDataProcessor(TDataReceiver* value)
{
    if (value == dataProcessor_) return;
    TDataReceiver* old = dataProcessor_;
    // Set before the old receiver detaches, so a nested call with the same value returns at once.
    dataProcessor_ = value;
    if (old && old->Medium() == this) old->AttachMedium(nullptr);
    if (value) {
        value->FreeNotification(this);
        value->AttachMedium(this);
    }
}

void TDeviceLink::AnnounceClose(TCloseReason reason)
{
    closeReason_ = reason;
    std::exception_ptr failure;
    if (OnClose) {
        try {
            OnClose(this);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // OnClose runs first; its exception waits until the sinks have been told.
    NotifyMedium(mekClosed);
    if (failure) std::rethrow_exception(failure);
}

void TDeviceLink::Notification(TComponent* component, TOperation operation)
{
    TDataMedium::Notification(component, operation);
    if (operation == TOperation::opRemove && component == dataProcessor_) dataProcessor_ = nullptr;
}

TDeviceLink::ReceiveHold::ReceiveHold(TDeviceLink& link) : link_(link), alive_(link.alive_)
{
    ++link_.holdCount_;
}

TDeviceLink::ReceiveHold::~ReceiveHold()
{
    // alive_ is shared with the link, so this test works even after link_ has been destroyed.
    if (!*alive_) return;
    if (--link_.holdCount_ == 0) link_.ReceiveReleased();
}

bool TDeviceLink::SendSteps(TLineSteps steps)
{
    if (!Active()) return false;
    std::string bytes;
    for (const TLineStep& step : steps)
        if (step.Kind == TLineStep::TKind::Write) bytes += step.Bytes;
    // Steps without bytes, such as a lone pulse, count as sent; a short write counts as failure.
    if (bytes.empty()) return true;
    return WriteData(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}
