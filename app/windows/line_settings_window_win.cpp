// The line settings window (Windows only).

#include "app/windows/line_settings_window_win.h"

#include <windows.h>

#include "app/link/line_settings_choices.h"
#include "app/windows/form_builders_win.h"

namespace {

constexpr int kClientWidth = 260;
constexpr int kLeft = 8;
constexpr int kFieldLeft = 110;
// The lists end one margin short of the right edge: 260 - 110 - 8 = 142 pixels.
constexpr int kFieldWidth = kClientWidth - kFieldLeft - kLeft;
constexpr int kRowHeight = 30;
// Below the five rows: 8 + 5 * 30 + 4 = 162, which makes the client height 162 + 25 + 8 = 195.
// Another row needs the 5 raised here.
constexpr int kButtonTop = kLeft + 5 * kRowHeight + 4;
constexpr int kClientHeight = kButtonTop + kAnswerButtonHeight + kLeft;

// The settings of the entries of the boxes, in the order of their texts.
constexpr TParity kParities[] = {paNone, paOdd, paEven, paMark, paSpace};
constexpr TStopBits kStopBits[] = {sbOne, sbOneAndHalf, sbTwo};
constexpr TSerialHandshake kFlowControls[] = {spXonXoff, spHardware, spNone};
// An entry's index is the only link between a box's text and its setting. These checks catch a
// list that grew without the other; they do not catch entries in a different order, so both have
// to be changed together.
static_assert(std::size(kParities) == kParityChoices.size());
static_assert(std::size(kStopBits) == kStopBitsChoices.size());
static_assert(std::size(kFlowControls) == kFlowControlChoices.size());

template <typename T, size_t N>
int IndexOf(const T (&values)[N], T value)
{
    // A value that is not in the table gives -1, which leaves the box with nothing picked. Picked
    // later turns that same -1 back into the setting the window was given.
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value) return static_cast<int>(i);
    return -1;
}

// The setting of the picked entry; fallback when none is picked.
template <typename T, size_t N>
T Picked(const T (&values)[N], const TComboBox* box, T fallback)
{
    // The index is tested for being negative before the cast to size_t, where -1 would become a
    // huge number.
    const int index = box->ItemIndex();
    return index >= 0 && static_cast<size_t>(index) < N ? values[index] : fallback;
}

template <size_t N>
void AddItems(TComboBox* box, const std::array<const char*, N>& texts)
{
    for (const char* text : texts) box->Items().Add(text);
}

} // namespace

// The rates are worked out before any control exists, because the list depends on the device's
// present rate. rates_ is kept for the life of the window, since Settings looks the picked entry
// up in it by index.
TF_LineSettings::TF_LineSettings(const std::string& device, const TSerialLineSettings& settings,
                                 TComponent* owner)
    : TAnsweredForm(owner), rates_(BaudRateChoices(settings.BaudRate)), shown_(settings)
{
    SetCaption(device + " Properties");
    SetClientWidth(kClientWidth);
    SetClientHeight(kClientHeight);

    cbxBaudRate = AddField(lblBaudRate, "Bits per second:", 0);
    for (uint32_t rate : rates_) cbxBaudRate->Items().Add(std::to_string(rate));
    cbxBaudRate->SetItemIndex(BaudRateChoiceIndex(rates_, settings.BaudRate));
    cbxDataBits = AddField(lblDataBits, "Data bits:", 1);
    AddItems(cbxDataBits, kDataBitsChoices);
    // Entries stand for 5 to 8 data bits in rising order, so 8 bits is entry 3. A size outside
    // that range picks nothing, and Settings then leaves it as it was.
    cbxDataBits->SetItemIndex(settings.ByteSize >= 5 && settings.ByteSize <= 8 ? settings.ByteSize - 5 : -1);
    cbxParity = AddField(lblParity, "Parity:", 2);
    AddItems(cbxParity, kParityChoices);
    cbxParity->SetItemIndex(IndexOf(kParities, settings.Parity));
    cbxStopBits = AddField(lblStopBits, "Stop bits:", 3);
    AddItems(cbxStopBits, kStopBitsChoices);
    cbxStopBits->SetItemIndex(IndexOf(kStopBits, settings.StopBits));
    cbxFlowControl = AddField(lblFlowControl, "Flow control:", 4);
    AddItems(cbxFlowControl, kFlowControlChoices);
    cbxFlowControl->SetItemIndex(IndexOf(kFlowControls, settings.Handshake));

    // The buttons are made after the five lists, so they come last in the tab order.
    MakeAnswerButtons(this, this, kClientWidth, kLeft, kButtonTop, btnOK, btnCancel);
    CenterOnWorkArea(*this, kClientWidth, kClientHeight);

    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
    btnCancel->OnClick = [this](TObject*) { Cancel(); };
    DoCreate();
}

// A label and its list, one row of the window.
TComboBox* TF_LineSettings::AddField(TLabel*& label, const char* caption, int row)
{
    // Rows are counted from 0: row 2 has its top at 8 + 2 * 30 = 68.
    const int top = kLeft + row * kRowHeight;
    label = MakeFieldLabel(this, this, caption, kLeft, top);
    auto* box = new TComboBox(this, this, csDropDownList);
    box->SetBounds(kFieldLeft, top, kFieldWidth, kEditHeight);
    // The rate list, row 0, drops down with room for more entries; five are enough to show every
    // parity without scrolling.
    box->SetDropDownCount(row == 0 ? 12 : 5);
    return box;
}

// A box with nothing picked (a setting the window has no entry for) keeps
// the setting it was given.
TSerialLineSettings TF_LineSettings::Settings() const
{
    // Starting from a copy of what was given means a box with nothing picked changes nothing, so
    // OK on an untouched window returns the settings it was opened with.
    TSerialLineSettings settings = shown_;
    const int rate = cbxBaudRate->ItemIndex();
    if (rate >= 0 && static_cast<size_t>(rate) < rates_.size())
        settings.BaudRate = rates_[static_cast<size_t>(rate)];
    const int bits = cbxDataBits->ItemIndex();
    if (bits >= 0 && static_cast<size_t>(bits) < kDataBitsChoices.size())
        settings.ByteSize = static_cast<uint8_t>(5 + bits);
    settings.Parity = Picked(kParities, cbxParity, shown_.Parity);
    settings.StopBits = Picked(kStopBits, cbxStopBits, shown_.StopBits);
    settings.Handshake = Picked(kFlowControls, cbxFlowControl, shown_.Handshake);
    return settings;
}

void TF_LineSettings::btnOKClick(TObject*)
{
    // There is nothing to check first: the lists take no typed text, so whatever is picked is one
    // of the table's values.
    Accept();
}

std::optional<TSerialLineSettings> TF_LineSettings::ShowModal(const std::vector<HWND>& disable)
{
    // The boxes are read after the form has been hidden; their controls still exist then, and
    // their picks are unchanged.
    if (!RunAnswered(disable, *cbxBaudRate)) return std::nullopt;
    return Settings();
}
