// The Options window (Windows only): its components, the settings it edits
// and the checks of OK.

#include "app/windows/UF_Options_win.h"

#include <windows.h>

#include "app/settings/encoding_setting.h"
#include "app/delivery/packet_reading.h"
#include "app/delivery/packet_shaping.h"
#include "app/delivery/rule_facts.h"
#include "app/delivery/typing_preview.h"
#include "app/windows/form_builders_win.h"
#include "app/windows/modal_window_win.h"
#include "app/settings/typing_method.h"
#include "keys/sendkeys.h"
#include "components/core/exception_handler.h"

namespace {

// At 96 pixels per inch: the narrowest page, the window's margin and the
// OK and Cancel buttons.
constexpr int kDesignPageWidth = 500;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// Try it's result: three lines.
constexpr int kTryItLines = 3;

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

TF_Options::TF_Options(const TSettings& settings, TComponent* owner) : TForm(owner), settings_(settings)
{
    CreateComponents();
    ShowSettings();
    WireEvents();
    UpdateTryIt();
    DoCreate();
}

TFieldPage& TF_Options::AddPage(const std::string& title)
{
    pages_.push_back(std::make_unique<TFieldPage>(this, pcPages->AddPage(title)));
    return *pages_.back();
}

void TF_Options::CreateComponents()
{
    // Laid out at the screen's resolution by its pages (field_page_win.h).
    Scaled = false;
    SetCaption("SerWedge Options");

    pcPages = new TPageControl(this, this);
    TFieldPage& data = AddPage("Data");
    data_ = std::make_unique<TDataFields>(this, data);
    // The rules on a page of their own: with Data's fields they would not
    // fit a 768-pixel screen at 125 %.
    TFieldPage& rules = AddPage("Rules");
    rules_ = std::make_unique<TRulesFields>(this, rules);
    TFieldPage& typing = AddPage("Typing");
    method_ = std::make_unique<TTypingMethodFields>(this, typing);
    target_ = std::make_unique<TTargetWindowField>(this, typing);
    TFieldPage& requests = AddPage("Requests");
    requests_ = std::make_unique<TRequestFields>(this, requests);
    parts_ = {data_.get(), rules_.get(), method_.get(), target_.get(), requests_.get()};

    TDataFields& d = *data_;
    lblEncoding = d.lblEncoding;
    cbxEncoding = d.cbxEncoding;
    lblEncodingError = d.lblEncodingError;
    cbDeviceKeyStrings = d.cbDeviceKeyStrings;
    lblFilter = d.lblFilter;
    edFilter = d.edFilter;
    lblFilterError = d.lblFilterError;
    lblExtract = d.lblExtract;
    edExtract = d.edExtract;
    lblExtractError = d.lblExtractError;
    lblTranslate = d.lblTranslate;
    lblTranslateHint = d.lblTranslateHint;
    edTranslate = d.edTranslate;
    lblTranslateError = d.lblTranslateError;
    lblPrefix = d.lblPrefix;
    edPrefix = d.edPrefix;
    lblPrefixError = d.lblPrefixError;
    lblKeyDelay = method_->lblKeyDelay;
    edKeyDelay = method_->edKeyDelay;
    lblKeyDelayError = method_->lblKeyDelayError;

    tryIt_ = std::make_unique<TFieldPage>(this, this);
    edTryIt = tryIt_->AddEdit("Tr&y it (\\xHH: a byte)", TFieldSize::Full(), &lblTryIt, &lblTryItResult,
                              kTryItLines);
    lblTryItResult->SetFontColor(CLR_INVALID);

    // Buttons last: the tab order is the order of creation.
    MakeAnswerButtons(this, this, 0, 0, 0, btnOK, btnCancel);
    LayOut();
}

void TF_Options::LayOut()
{
    const TFieldPage& rows = *tryIt_;
    const int margin = rows.Scaled(kMargin);
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // The frame: the window's size less its client area's.
    const int frameWidth = Width() - ClientWidth();
    const int frameHeight = Height() - ClientHeight();

    // The pages' width: what the widest needs, within the work area.
    int pageWidth = rows.Scaled(kDesignPageWidth);
    for (const auto& page : pages_) pageWidth = std::max(pageWidth, page->NeededWidth());
    const SIZE tabsFrame = pcPages->SizeForPages(0, 0);
    const int widest = (area.right - area.left) - frameWidth - 2 * margin - tabsFrame.cx;
    pageWidth = std::max(1, std::min(pageWidth, widest));
    int pageHeight = 0;
    for (const auto& page : pages_) pageHeight = std::max(pageHeight, page->LayOut(pageWidth));
    const SIZE control = pcPages->SizeForPages(pageWidth, pageHeight);
    pcPages->SetBounds(margin, margin, control.cx, control.cy);

    const int clientWidth = control.cx + 2 * margin;
    int y = margin + control.cy;
    y += tryIt_->LayOut(clientWidth, y) - margin;

    const int buttonWidth = rows.Scaled(kButtonWidth);
    const int buttonHeight = std::max(rows.Scaled(kButtonHeight), rows.LineHeight() + rows.Scaled(4));
    btnCancel->SetBounds(clientWidth - margin - buttonWidth, y, buttonWidth, buttonHeight);
    btnOK->SetBounds(btnCancel->Left() - margin / 2 - buttonWidth, y, buttonWidth, buttonHeight);
    const int clientHeight = y + buttonHeight + margin;

    SetClientWidth(clientWidth);
    SetClientHeight(clientHeight);
    // In the middle of the work area; one too large for it starts at its
    // top left corner.
    const int left = area.left + std::max(0L, (area.right - area.left - Width()) / 2);
    const int top = area.top + std::max(0L, (area.bottom - area.top - Height()) / 2);
    SetLeft(left);
    SetTop(top);
    (void)frameHeight;
}

void TF_Options::WireEvents()
{
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    for (TOptionsPart* part : parts_) part->OnChange = [this] { FieldChange(nullptr); };
    edTryIt->OnChange = [this](TObject* s) { FieldChange(s); };
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
}

void TF_Options::ShowSettings()
{
    for (TOptionsPart* part : parts_) part->Show(settings_);
}

TSettings TF_Options::FieldSettings() const
{
    TSettings s = settings_;
    for (const TOptionsPart* part : parts_) part->Take(s);
    return s;
}

std::optional<TSettings> TF_Options::Edited()
{
    TSettings s = FieldSettings();
    bool good = true;
    for (TOptionsPart* part : parts_)
        if (!part->Read(s)) good = false;
    if (!good) return std::nullopt;
    return s;
}

void TF_Options::ShowFirstProblem()
{
    for (int i = 0; i < PageCount(); ++i) {
        TControl* field = Page(i).FirstFieldWithMessage();
        if (!field) continue;
        pcPages->SetActivePageIndex(i);
        SendMessageA(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field->Handle()), TRUE);
        return;
    }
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
    // A rule's items: the time now stands for the scan's, the first packet's
    // counter for ${seq}.
    TRuleContext context;
    if (!s.Rules.empty()) {
        const std::unique_ptr<TRuleFacts> facts = MakeSystemRuleFacts();
        context.ScanTime = facts->LocalTime(facts->NowMs());
        context.Computer = facts->ComputerName();
    }
    const TShapedPacket shaped = TPacketShaping(s).Shape(TryItBytes(edTryIt->Text()), s.EndKeys,
                                                         DeviceLeadBytes(pages, device), context);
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

void TF_Options::btnOKClick(TObject*)
{
    const std::optional<TSettings> edited = Edited();
    if (!edited) {
        ShowFirstProblem();
        return;
    }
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
    TControl* first = Page(pcPages->ActivePageIndex()).FirstField();
    RunModal(*this, disable, first ? *first : static_cast<TControl&>(*pcPages),
             [this] { return outcome_ != TOutcome::Open; });
    return outcome_ == TOutcome::Accepted;
}
