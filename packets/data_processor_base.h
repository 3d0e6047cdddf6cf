#pragma once
// Base of the components that process the data of a medium (the serial
// port): attachment to the medium and its open/close notifications, the
// entry point for received blocks, a chain to a further processor, a
// restartable timer, prefixed log lines and the fatal-error report.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "components/core/component.h"
#include "components/core/data_medium.h"
#include "components/log/log_intf.h"
#include "processor_timer.h"

using TOnFatalErrorEvent = std::function<void(TObject* sender, uint32_t errorCode, uint32_t detail,
                                              const std::string& errorMsg, bool& raiseException)>;
// May take over outgoing data: returns true when it did.
using TSendHook = std::function<bool(const void* data, int count)>;

class TCustomDataProcessor : public TDataReceiver {
public:
    explicit TCustomDataProcessor(TComponent* owner = nullptr);
    ~TCustomDataProcessor() override;
    const char* ClassName() const override { return "TCustomDataProcessor"; }

    // --- published settings ---------------------------------------------
    TDataMedium* Medium() const override { return medium_; }
    // The next receiver of a chain: gets every block this one is given, and
    // the same medium.
    TDataReceiver* DataProcessor() const { return dataProcessor_; }
    virtual void SetDataProcessor(TDataReceiver* value);
    bool Active() const { return active_; }
    virtual void SetActive(bool value);
    TCustomLogFile* Log() const { return log_; }
    void SetLog(TCustomLogFile* value);
    TOnFatalErrorEvent OnFatalError;
    TSendHook SendHook;
    std::string LogPrefix;

    TProcessorTimer& Timer() { return *timer_; }

    // --- operations ------------------------------------------------------
    void MediumEvent(TObject* sender, int kind) override;
    void AttachMedium(TDataMedium* medium) override;
    virtual void SendBuffer(const void* buffer, int count);
    virtual void SendText(const std::string& text);
    virtual void StartTimer(uint32_t milliseconds);
    virtual void ReportFatalError(uint32_t errorCode, uint32_t detail, const std::string& errorMsg);
    // A received block of count bytes (count >= 1); handled is in and out.
    void ProcessData(const uint8_t* data, int count, bool& handled) override;
    virtual void ProcessBlock(const uint8_t* data, int count);
    virtual void TransmitterIdle(bool& handled);
    virtual void TimerExpired();

    void LogLine(TDetailLevel level, const std::string& text);

protected:
    virtual void MediumClosed();
    virtual void MediumOpened();
    void Notification(TComponent* component, TOperation operation) override;

private:
    TDataMedium* medium_ = nullptr;
    TDataReceiver* dataProcessor_ = nullptr;
    bool active_ = false;
    TCustomLogFile* log_ = nullptr;
    std::unique_ptr<TProcessorTimer> timer_;
};
