// The Options window (Windows only): its components, the settings it edits
// and the checks of OK.

#include "app/windows/UF_Options_win.h"

#include <windows.h>

#include "app/settings/encoding_setting.h"
#include "app/delivery/packet_reading.h"
#include "app/delivery/packet_shaping.h"
#include "app/delivery/typing_preview.h"
#include "app/windows/form_builders_win.h"
#include "app/windows/modal_window_win.h"
#include "keys/sendkeys.h"
#include "components/core/exception_handler.h"

namespace {

// Placement, at 96 pixels per inch: labels on the left, fields on the right,
// each field's message below it.
constexpr int kClientWidth = 520;
constexpr int kClientHeight =
    474 + TRequestFields::kHeight + TTypingMethodFields::kHeight + TTargetWindowField::kHeight;
constexpr int kLabelLeft = 8;
constexpr int kFieldLeft = 176;
constexpr int kFieldWidth = 336;
constexpr int kEncodingWidth = 96;
constexpr int kMessageHeight = 30; // two lines

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

// Text for a window of this program, which shows the ANSI code page: a
// character that it lacks shows as '?'.
std::string ShownText(const std::u16string& text)
{
    if (text.empty()) return {};
    const std::wstring wide(text.begin(), text.end());
    const int size = static_cast<int>(wide.size());
    const int n =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, "?", nullptr);
    std::string shown(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, shown.data(), n, "?", nullptr);
    return shown;
}

} // namespace

std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

TF_Options::TF_Options(const TSettings& settings, TComponent* owner) : TForm(owner), settings_(settings)
{
    CreateComponents();
    ShowSettings();
    WireEvents();
    UpdateTryIt();
    DoCreate();
}

void TF_Options::CreateComponents()
{
    SetCaption("SerWedge Options");
    SetClientWidth(kClientWidth);
    SetClientHeight(kClientHeight);

    lblKeyDelay = MakeFieldLabel(this, this, "Key delay (ms, 0 to 1000)", kLabelLeft, 8);
    edKeyDelay = MakeEdit(this, this, kFieldLeft, 8, 60);
    edKeyDelay->SetMaxLength(4);
    lblKeyDelayError = MakeMessageLabel(this, this, kFieldLeft + 68, 11, kFieldWidth - 68, 16);

    cbDeviceKeyStrings = new TCheckBox(this, this);
    cbDeviceKeyStrings->SetCaption("Type device data as key strings");
    cbDeviceKeyStrings->SetBounds(kLabelLeft, 36, kClientWidth - 2 * kLabelLeft, 17);

    lblEncoding = MakeFieldLabel(this, this, "Encoding of the device", kLabelLeft, 60);
    cbxEncoding = new TComboBox(this, this);
    cbxEncoding->SetBounds(kFieldLeft, 60, kEncodingWidth, kEditHeight);
    for (const char* item : {"ANSI", "UTF-8", "OEM", "437", "850", "1250", "1251", "1252", "932", "936"})
        cbxEncoding->Items().Add(item);
    lblEncodingError = MakeMessageLabel(this, this, kFieldLeft + kEncodingWidth + 8, 57,
                                        kFieldWidth - kEncodingWidth - 8, kMessageHeight);

    lblPrefix = MakeFieldLabel(this, this, "Prefix (key string)", kLabelLeft, 88);
    edPrefix = MakeEdit(this, this, kFieldLeft, 88, kFieldWidth);
    lblPrefixError = MakeMessageLabel(this, this, kFieldLeft, 111, kFieldWidth, kMessageHeight);

    lblTranslate = MakeFieldLabel(this, this, "Translate", kLabelLeft, 148);
    lblTranslateHint = MakeFieldLabel(this, this, "HH=KEYSTRING, a line each", kLabelLeft, 164);
    edTranslate = new TEdit(this, this, true);
    edTranslate->SetBounds(kFieldLeft, 148, kFieldWidth, 72);
    lblTranslateError = MakeMessageLabel(this, this, kFieldLeft, 222, kFieldWidth, kMessageHeight);

    lblFilter = MakeFieldLabel(this, this, "Filter (pattern)", kLabelLeft, 254);
    edFilter = MakeEdit(this, this, kFieldLeft, 254, kFieldWidth);
    lblFilterError = MakeMessageLabel(this, this, kFieldLeft, 277, kFieldWidth, kMessageHeight);

    lblExtract = MakeFieldLabel(this, this, "Extract (pattern)", kLabelLeft, 309);
    edExtract = MakeEdit(this, this, kFieldLeft, 309, kFieldWidth);
    lblExtractError = MakeMessageLabel(this, this, kFieldLeft, 332, kFieldWidth, kMessageHeight);

    lblTryIt = MakeFieldLabel(this, this, "Try it (\\xHH: a byte)", kLabelLeft, 364);
    edTryIt = MakeEdit(this, this, kFieldLeft, 364, kFieldWidth);
    lblTryItResult = new TLabel(this, this);
    lblTryItResult->SetAutoSize(false);
    lblTryItResult->SetBounds(kFieldLeft, 388, kFieldWidth, 45);

    requests_ = std::make_unique<TRequestFields>(this, this, 436, kLabelLeft, kFieldLeft, kFieldWidth);
    method_ = std::make_unique<TTypingMethodFields>(this, this, 436 + TRequestFields::kHeight, kLabelLeft,
                                                    kFieldLeft, kFieldWidth);
    target_ = std::make_unique<TTargetWindowField>(
        this, this, 436 + TRequestFields::kHeight + TTypingMethodFields::kHeight, kLabelLeft, kFieldLeft,
        kFieldWidth);
    constexpr int kButtonTop =
        440 + TRequestFields::kHeight + TTypingMethodFields::kHeight + TTargetWindowField::kHeight;

    // Buttons last: the tab order is the order of creation.
    MakeAnswerButtons(this, this, kClientWidth, kLabelLeft, kButtonTop, btnOK, btnCancel);
    CenterOnWorkArea(*this, kClientWidth, kClientHeight);
}

void TF_Options::WireEvents()
{
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    for (TEdit* edit : {edKeyDelay, edPrefix, edTranslate, edFilter, edExtract, edTryIt})
        edit->OnChange = [this](TObject* s) { FieldChange(s); };
    cbxEncoding->OnChange = [this](TObject* s) { FieldChange(s); };
    method_->cbxTypingMethod->OnChange = [this](TObject* s) { FieldChange(s); };
    method_->edPasteKeys->OnChange = [this](TObject* s) { FieldChange(s); };
    cbDeviceKeyStrings->OnClick = [this](TObject* s) { FieldChange(s); };
    edKeyDelay->OnKeyPress = [this](TObject* s, char& k) { edKeyDelayKeyPress(s, k); };
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
}

void TF_Options::ShowSettings()
{
    edKeyDelay->SetText(std::to_string(settings_.KeyDelay));
    cbDeviceKeyStrings->SetChecked(settings_.DeviceKeyStrings);
    cbxEncoding->SetText(settings_.Encoding.empty() ? "ANSI" : settings_.Encoding);
    edPrefix->SetText(settings_.Prefix);
    edTranslate->SetText(JoinLines(settings_.Translate));
    edFilter->SetText(settings_.Filter);
    edExtract->SetText(settings_.Extract);
    requests_->Show(settings_);
    method_->Show(settings_);
    target_->Show(settings_);
}

TSettings TF_Options::FieldSettings() const
{
    TSettings s = settings_;
    s.DeviceKeyStrings = cbDeviceKeyStrings->Checked();
    s.Encoding = cbxEncoding->Text();
    s.Prefix = edPrefix->Text();
    s.Translate = TextLines(edTranslate->Text());
    s.Filter = edFilter->Text();
    s.Extract = edExtract->Text();
    method_->Take(s);
    return s;
}

std::optional<TSettings> TF_Options::Edited()
{
    TSettings s = FieldSettings();
    bool good = true;
    const auto show = [&good](TLabel* label, const std::optional<std::string>& problem) {
        label->SetCaption(problem.value_or(""));
        if (problem) good = false;
    };

    const std::string delay = edKeyDelay->Text();
    const bool digits =
        !delay.empty() && delay.size() <= 4 && delay.find_first_not_of("0123456789") == std::string::npos;
    uint32_t value = 0;
    for (char c : delay) value = value * 10 + static_cast<uint32_t>(c - '0');
    if (digits && value <= kMaxKeyDelayMs) {
        s.KeyDelay = value;
        show(lblKeyDelayError, std::nullopt);
    } else {
        show(lblKeyDelayError, "must be 0 to " + std::to_string(kMaxKeyDelayMs) + " milliseconds");
    }
    show(lblEncodingError, EncodingProblem(*DefaultCodePages(), s.Encoding));
    show(lblPrefixError, KeyStringSettingProblem("Prefix", s.Prefix));
    show(lblTranslateError, TranslateSettingProblem(s.Translate));
    show(lblFilterError, PatternSettingProblem("Filter", s.Filter));
    show(lblExtractError, PatternSettingProblem("Extract", s.Extract));
    if (!requests_->Read(s)) good = false;
    if (!method_->Read(s)) good = false;
    if (!target_->Read(s)) good = false;
    if (!good) return std::nullopt;
    return s;
}

void TF_Options::UpdateTryIt()
{
    if (edTryIt->Text().empty()) {
        lblTryItResult->SetCaption("");
        return;
    }
    const TSettings s = FieldSettings();
    // The device's bytes in the encoding of the field (ANSI while it names
    // none that can be used).
    TCodePages& pages = *DefaultCodePages();
    const TCodePageEncoding device = EncodingFromSetting(pages, s.Encoding).Encoding;
    const TShapedPacket shaped =
        TPacketShaping(s).Shape(TryItBytes(edTryIt->Text()), s.EndKeys, DeviceLeadBytes(pages, device));
    // Key presses only: the Alt codes as the layout of this program's
    // thread makes them (that of the window typed into may differ).
    const TTypingPlatform platform = InstalledTypingPlatform();
    const TKeyboardLayout layout = platform.Keyboard.GetKeyboardLayout(0);
    const TAltCodes codes(pages, pages.LanguageAnsiCodePage(static_cast<uint16_t>(layout & 0xFFFF)));
    const TKeysOnlyPreview keysOnly{platform.Keyboard, layout, codes};
    const std::u16string told =
        DescribeShapedPacket(shaped, ReadShapedPacket(shaped, pages, device), device.NotValidText(),
                             TypingMethodFromSetting(s.TypingMethod), &keysOnly);
    lblTryItResult->SetCaption(ShownText(told));
}

void TF_Options::FieldChange(TObject*)
{
    UpdateTryIt();
}

void TF_Options::edKeyDelayKeyPress(TObject*, char& Key)
{
    if ((Key >= '0' && Key <= '9') || Key == '\b') return;
    Key = 0;
}

void TF_Options::btnOKClick(TObject*)
{
    const std::optional<TSettings> edited = Edited();
    if (!edited) return;
    try {
        if (OnAccept) OnAccept(*edited);
    } catch (...) {
        HandleCurrentException();
        return;
    }
    settings_ = *edited;
    outcome_ = TOutcome::Accepted;
    Hide();
}

void TF_Options::btnCancelClick(TObject*)
{
    outcome_ = TOutcome::Cancelled;
    Hide();
}

void TF_Options::FormClose(TObject*, TCloseAction& Action)
{
    if (outcome_ == TOutcome::Open) outcome_ = TOutcome::Cancelled;
    Action = caHide;
}

bool TF_Options::ShowModal(const std::vector<HWND>& disable)
{
    outcome_ = TOutcome::Open;
    RunModal(*this, disable, *edKeyDelay, [this] { return outcome_ != TOutcome::Open; });
    return outcome_ == TOutcome::Accepted;
}
