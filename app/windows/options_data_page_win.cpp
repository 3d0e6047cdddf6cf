/*
 * Moves the device data settings between TSettings and the fields of an Options page. The
 * constructor makes the fields and routes their changes to Changed(). Show fills the fields, Take
 * copies them back unchecked, and Read runs Take first and then checks the text values. Translate
 * is a list of lines in the settings but one text in its field, so JoinLines and TextLines convert
 * between the two.
 */
#include "app/windows/options_data_page_win.h"

#include <windows.h>

#include "app/delivery/packet_shaping.h"
#include "app/settings/encoding_setting.h"
#include "keys/code_pages.h"

namespace {

// CR LF goes between lines, not after the last: "41=a" and "42=b" give "41=a\r\n42=b". One at the
// end would come back from TextLines as an extra empty line.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

// Translate shows this many lines.
constexpr int kTranslateLines = 4;

} // namespace

std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    // Without this the push after the loop would turn an empty text into one empty line.
    if (text.empty()) return lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF counts as one break, so its LF is skipped; otherwise each such break would add
            // an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // What follows the last break is a line too, even when empty: "a\r\n" gives "a" and "".
    lines.push_back(line);
    return lines;
}

TDataFields::TDataFields(TComponent* owner, TFieldPage& page)
{
    cbxEncoding = page.AddCombo("&Encoding of the device",
                                {"ANSI", "UTF-8", "OEM", "437", "850", "1250", "1251", "1252", "932", "936"},
                                TFieldSize::ForText("UTF-8"), &lblEncoding, &lblEncodingError);
    cbDeviceKeyStrings = page.AddCheckBox("Type device data as &key strings", &lblDeviceKeyStringsMessage);
    edFilter = page.AddEdit("&Filter (pattern)", TFieldSize::Full(), &lblFilter, &lblFilterError);
    edExtract = page.AddEdit("E&xtract (pattern)", TFieldSize::Full(), &lblExtract, &lblExtractError);
    lblTranslate = page.AddCaption("&Translate", &lblTranslateHint, "HH=KEYSTRING, a line each");
    edTranslate = new TEdit(owner, page.Parent(), true);
    lblTranslateError = page.AddField(edTranslate, TFieldSize::Full(kTranslateLines), 2);
    edPrefix = page.AddEdit("&Prefix (key string)", TFieldSize::Full(), &lblPrefix, &lblPrefixError, 2);

    // The handlers hold this, so the object must outlive the events of its fields.
    for (TEdit* edit : {edFilter, edExtract, edTranslate, edPrefix})
        edit->OnChange = [this](TObject*) { Changed(); };
    cbxEncoding->OnChange = [this](TObject*) { Changed(); };
    cbDeviceKeyStrings->OnClick = [this](TObject*) { Changed(); };
}

void TDataFields::Show(const TSettings& settings)
{
    cbDeviceKeyStrings->SetChecked(settings.DeviceKeyStrings);
    // An empty setting is shown as ANSI, so Take then stores "ANSI" in its place.
    cbxEncoding->SetText(settings.Encoding.empty() ? "ANSI" : settings.Encoding);
    edPrefix->SetText(settings.Prefix);
    edTranslate->SetText(JoinLines(settings.Translate));
    edFilter->SetText(settings.Filter);
    edExtract->SetText(settings.Extract);
}

void TDataFields::Take(TSettings& s) const
{
    s.DeviceKeyStrings = cbDeviceKeyStrings->Checked();
    s.Encoding = cbxEncoding->Text();
    s.Prefix = edPrefix->Text();
    s.Translate = TextLines(edTranslate->Text());
    s.Filter = edFilter->Text();
    s.Extract = edExtract->Text();
}

// The values are in s before they are checked, so after false it holds the bad ones too.
bool TDataFields::Read(TSettings& s)
{
    Take(s);
    bool good = true;
    // An absent problem clears the message of an earlier Read. good only ever turns false, so all
    // five checks run and each bad field gets its message at once.
    const auto show = [&good](TLabel* label, const std::optional<std::string>& problem) {
        label->SetCaption(problem.value_or(""));
        if (problem) good = false;
    };
    show(lblEncodingError, EncodingProblem(*DefaultCodePages(), s.Encoding));
    show(lblPrefixError, KeyStringSettingProblem("Prefix", s.Prefix));
    show(lblTranslateError, TranslateSettingProblem(s.Translate));
    show(lblFilterError, PatternSettingProblem("Filter", s.Filter));
    show(lblExtractError, PatternSettingProblem("Extract", s.Extract));
    return good;
}
