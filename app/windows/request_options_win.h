#pragma once
// The request fields of the Options window: what is sent to the device,
// when, and how its answers are watched and repeats skipped. A block of
// fields that the window places below its own; each bad value gets its
// message beside its field.
//
// Windows only; runs on the main thread.

#include "app/windows/field_page_win.h"
#include "app/windows/options_part_win.h"

class TRequestFields : public TOptionsPart {
public:
    TRequestFields(TComponent* owner, TFieldPage& page);

    void Show(const TSettings& settings) override;
    // Try it needs none of them.
    void Take(TSettings&) const override {}
    bool Read(TSettings& settings) override;

    TLabel* lblRequest = nullptr;
    TEdit* edRequest = nullptr;
    TLabel* lblRequestError = nullptr;
    TLabel* lblConnectRequest = nullptr;
    TEdit* edConnectRequest = nullptr;
    TLabel* lblConnectRequestError = nullptr;
    TLabel* lblRequestInterval = nullptr;
    TEdit* edRequestInterval = nullptr;
    TLabel* lblRequestIntervalError = nullptr;
    TLabel* lblRequestHotkey = nullptr;
    TEdit* edRequestHotkey = nullptr;
    TLabel* lblRequestHotkeyError = nullptr;
    TCheckBox* cbRequestAfterPacket = nullptr;
    TLabel* lblRequestAfterPacketMessage = nullptr;
    TLabel* lblRequestTimeout = nullptr;
    TEdit* edRequestTimeout = nullptr;
    TLabel* lblRequestTimeoutError = nullptr;
    TLabel* lblSkipRepeats = nullptr;
    TEdit* edSkipRepeats = nullptr;
    TLabel* lblSkipRepeatsError = nullptr;
};
