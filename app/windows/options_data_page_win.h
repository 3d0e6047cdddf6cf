#pragma once
// The Data page of the Options window: how the device's bytes are read and
// a packet shaped before it is typed (encoding, key string devices,
// Filter, Extract, Translate, Prefix).
//
// Windows only; main thread.

#include "app/windows/field_page_win.h"
#include "app/windows/options_part_win.h"

class TDataFields : public TOptionsPart {
public:
    TDataFields(TComponent* owner, TFieldPage& page);

    void Show(const TSettings& settings) override;
    void Take(TSettings& settings) const override;
    bool Read(TSettings& settings) override;

    TLabel* lblEncoding = nullptr;
    TComboBox* cbxEncoding = nullptr;
    TLabel* lblEncodingError = nullptr;
    TCheckBox* cbDeviceKeyStrings = nullptr;
    TLabel* lblDeviceKeyStringsMessage = nullptr;
    TLabel* lblFilter = nullptr;
    TEdit* edFilter = nullptr;
    TLabel* lblFilterError = nullptr;
    TLabel* lblExtract = nullptr;
    TEdit* edExtract = nullptr;
    TLabel* lblExtractError = nullptr;
    TLabel* lblTranslate = nullptr;
    TLabel* lblTranslateHint = nullptr;
    TEdit* edTranslate = nullptr;
    TLabel* lblTranslateError = nullptr;
    TLabel* lblPrefix = nullptr;
    TEdit* edPrefix = nullptr;
    TLabel* lblPrefixError = nullptr;
};

// The lines of a multi-line field's text (CR LF, LF or CR between them);
// the empty text has none.
std::vector<std::string> TextLines(const std::string& text);
