/*
 * Passes received blocks on to an optional next receiver, sends outgoing data through a hook or
 * else the medium, and drives one restartable timer. The medium, the next receiver and the log are
 * plain pointers that are not deleted here: setting one asks for a free notification, and
 * Notification clears it when that component goes. Open and close events of the medium end in two
 * virtual methods that only log here, so derived classes add behaviour by overriding them.
 */
#include "data_processor_base.h"

#include "components/core/sysutils.h"

TCustomDataProcessor::TCustomDataProcessor(TComponent* owner)
    : TDataReceiver(owner), timer_(std::make_unique<TProcessorTimer>())
{
    timer_->SetEnabled(false);
    // Virtual dispatch through this lambda reaches the most derived
    // TimerExpired once construction is complete.
    timer_->SetOnTimer([this](TObject*) { TimerExpired(); });
}

TCustomDataProcessor::~TCustomDataProcessor()
{
    // Components that refer to this processor (the medium naming it as its
    // processor, a processor chained in front) let go first, while they can
    // still call into it.
    SendFreeNotifications();
    // Unregisters from the medium so that its events no longer come here; the timer goes next
    // because its callback captures this.
    AttachMedium(nullptr);
    timer_.reset();
}

void TCustomDataProcessor::MediumEvent(TObject*, int kind)
{
    if (kind == mekClosed)
        MediumClosed();
    else if (kind == mekOpened)
        MediumOpened();
}

void TCustomDataProcessor::MediumClosed()
{
    LogLine(dlDebug, "Medium Closed");
}

void TCustomDataProcessor::MediumOpened()
{
    LogLine(dlDebug, "Medium Opened");
}

void TCustomDataProcessor::SetDataProcessor(TDataReceiver* value)
{
    // A processor chained to itself would make ProcessData recurse without end.
    if (value == this) return;
    dataProcessor_ = value;
    if (value) {
        value->FreeNotification(this);
        value->AttachMedium(medium_);
    }
}

void TCustomDataProcessor::AttachMedium(TDataMedium* medium)
{
    // The old medium is let go before the new one is taken; a null medium only detaches.
    if (medium_ && medium_ != medium) medium_->UnregisterMediumEvent(this);
    medium_ = medium;
    if (medium) {
        medium->FreeNotification(this);
        medium->RegisterMediumEvent(this);
    }
}

void TCustomDataProcessor::SetActive(bool value)
{
    active_ = value;
}

void TCustomDataProcessor::SetLog(TCustomLogFile* value)
{
    log_ = value;
    if (value) value->FreeNotification(this);
}

void TCustomDataProcessor::SendBuffer(const void* buffer, int count)
{
    if (!buffer || count <= 0) return;
    try {
        // A hook that returns true replaces the medium, and only this path restarts the timer,
        // with its last interval; an interval of 0 leaves it stopped.
        if (SendHook && SendHook(buffer, count)) {
            LogLine(dlDebug, "DoDataSend: " + std::to_string(static_cast<unsigned>(count)) + " bytes");
            StartTimer(timer_->Interval);
            return;
        }
        LogLine(dlDebug, "DoDataSend: " + std::to_string(static_cast<unsigned>(count)) + " bytes");
        if (medium_) medium_->WriteData(buffer, count);
    } catch (...) {
        // Outgoing data is not part of this program's work; failures are dropped.
    }
}

void TCustomDataProcessor::SendText(const std::string& text)
{
    if (text.empty()) return;
    try {
        if (SendHook && SendHook(text.data(), static_cast<int>(text.size()))) return;
        if (medium_) medium_->WriteData(text.data(), static_cast<int>(text.size()));
    } catch (...) {
    }
}

void TCustomDataProcessor::TimerExpired()
{
    // Stopped before the virtual call, so that TransmitterIdle may start the timer again without
    // having that undone here.
    timer_->SetEnabled(false);
    bool handled = false;
    TransmitterIdle(handled);
}

void TCustomDataProcessor::StartTimer(uint32_t milliseconds)
{
    // Stopping first makes a running timer begin anew; 0 milliseconds only stops it and keeps the
    // old interval.
    timer_->SetEnabled(false);
    if (milliseconds != 0) {
        timer_->Interval = milliseconds;
        timer_->SetEnabled(true);
    }
}

void TCustomDataProcessor::ReportFatalError(uint32_t errorCode, uint32_t detail, const std::string& errorMsg)
{
    // Without a handler the report throws; a handler may clear the flag to let the caller go on.
    // The log line is written before the throw, for example "Fatal Error: 15, 1, text" for code 15
    // and detail 1.
    bool raiseException = true;
    if (OnFatalError) {
        const TOnFatalErrorEvent handler = OnFatalError; // may replace itself
        handler(this, errorCode, detail, errorMsg, raiseException);
    }
    if (log_) {
        log_->LogMessage(dlSimple, "Fatal Error: " + std::to_string(errorCode) + ", " +
                                       std::to_string(detail) + ", " + errorMsg);
    }
    if (raiseException) throw Exception(errorMsg);
}

void TCustomDataProcessor::ProcessData(const uint8_t* data, int count, bool& handled)
{
    if (dataProcessor_) dataProcessor_->ProcessData(data, count, handled);
}

void TCustomDataProcessor::ProcessBlock(const uint8_t* data, int count)
{
    bool handled = false;
    ProcessData(data, count, handled);
}

void TCustomDataProcessor::TransmitterIdle(bool&) {}

void TCustomDataProcessor::LogLine(TDetailLevel level, const std::string& text)
{
    if (log_) log_->LogMessage(level, LogPrefix + text);
}

void TCustomDataProcessor::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == dataProcessor_) dataProcessor_ = nullptr;
    // Goes through AttachMedium so that the event registration is removed along with the pointer.
    if (component == medium_) AttachMedium(nullptr);
    if (component == log_) log_ = nullptr;
}
