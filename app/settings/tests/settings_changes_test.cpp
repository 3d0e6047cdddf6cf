// A save writes only what the user changed: a value left as it was shown
// stays as it is stored, so a recommendation the user never overrode
// still follows the administrator.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/settings_changes.h"
#include "app/settings/settings_policy.h"

namespace {

using Written = std::vector<std::pair<std::string, TSettingValue>>;

// A key of values: read as a layer, written as the user's key.
class Key final : public TSettingsReader, public TSettingsWriter {
public:
    std::optional<std::string> ReadText(const std::string& name) override { return Read<std::string>(name); }
    std::optional<int32_t> ReadNumber(const std::string& name) override { return Read<int32_t>(name); }
    std::optional<std::vector<std::string>> ReadTextList(const std::string& name) override
    {
        return Read<std::vector<std::string>>(name);
    }
    void WriteText(const std::string& name, const std::string& value) override { Write(name, value); }
    void WriteNumber(const std::string& name, int32_t value) override { Write(name, value); }
    void WriteTextList(const std::string& name, const std::vector<std::string>& value) override
    {
        Write(name, value);
    }

    // What the reads find. A write lands here as well as in the log, so a layered read after a
    // save sees what that save stored.
    std::map<std::string, TSettingValue> values;
    // The writes in call order. A test may clear this log without touching the stored values.
    Written written;

private:
    template <class T>
    std::optional<T> Read(const std::string& name)
    {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        // std::get throws std::bad_variant_access when the value is held as another type, so a
        // test has to store each value as the type it is read by, such as 40 for KeyDelay.
        return std::get<T>(it->second);
    }
    void Write(const std::string& name, TSettingValue value)
    {
        // The log takes its copy first, because the move on the next line leaves the parameter in
        // an unspecified state.
        written.emplace_back(name, value);
        values[name] = std::move(value);
    }
};

// Joins the writes into one text for comparison, each ended by a space: a write of 0 to KeyDelay
// gives "KeyDelay=0 ". No write gives the empty text, which is how a case says that nothing was
// saved.
std::string Describe(const Written& written)
{
    std::string text;
    for (const auto& [name, value] : written) {
        text += name + "=";
        if (const auto* s = std::get_if<std::string>(&value)) text += "\"" + *s + "\"";
        if (const auto* n = std::get_if<int32_t>(&value)) text += std::to_string(*n);
        if (const auto* l = std::get_if<std::vector<std::string>>(&value))
            for (const std::string& line : *l) text += "[" + line + "]";
        text += " ";
    }
    return text;
}

TSettings Shown()
{
    // KeyDelay is set to 30 so that a case can take it down to 0, the default, and show that this
    // counts as a change.
    TSettings s;
    s.EndMarker = "0D0A";
    s.EndKeys = "{tab}";
    s.KeyDelay = 30;
    s.Translate = {"1D={F8}"};
    s.NetworkPort = "scale-1:4001";
    return s;
}

template <class Change>
TSettings ShownWith(Change change)
{
    TSettings s = Shown();
    change(s);
    return s;
}

TEST(SavedChanges, OnlyWhatTheUserChangedIsWritten)
{
    const struct {
        const char* Name;
        TSettings Saved;
        const char* ByMainWindow; // WriteSettings
        const char* ByOptions;    // WriteOptions
    } cases[] = {
        {"nothing changed", Shown(), "", ""},
        {"the end key", ShownWith([](TSettings& s) { s.EndKeys = "{enter}"; }), "EOP_Out=\"{enter}\" ", ""},
        {"the network device given up for the COM port", ShownWith([](TSettings& s) { s.NetworkPort = ""; }),
         "NetworkPort=\"\" ", ""},
        {"a Prefix and the key delay down to the default", ShownWith([](TSettings& s) {
             s.Prefix = "{F2}";
             s.KeyDelay = 0;
         }),
         "", "KeyDelay=0 Prefix=\"{F2}\" "},
        {"a Translate line more", ShownWith([](TSettings& s) { s.Translate.push_back("0D={enter}"); }), "",
         "Translate=[1D={F8}][0D={enter}] "},
        {"changed and changed back", ShownWith([](TSettings& s) {
             s.EndKeys = "{enter}";
             s.EndKeys = "{tab}";
         }),
         "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Key user;
        {
            // The block ends this writer before the log is checked and frees the name for the
            // second writer.
            TChangesWriter changes(user, Shown(), WriteSettings);
            WriteSettings(c.Saved, changes);
        }
        EXPECT_EQ(Describe(user.written), c.ByMainWindow);
        user.written.clear();
        // The baseline is Shown() again and not what was just saved, yet a changed end key gives
        // no write here, since WriteOptions does not write it.
        TChangesWriter changes(user, Shown(), WriteOptions);
        WriteOptions(c.Saved, changes);
        EXPECT_EQ(Describe(user.written), c.ByOptions);
    }
}

// The administrator recommends an end key; the user changes the marker and
// saves, then presses OK in the Options window without a change. A new
// recommendation later reaches the user; the marker stays theirs.
TEST(SavedChanges, ALaterRecommendationReachesAUserWhoNeverChangedIt)
{
    Key user;
    Key recommended;
    recommended.values = {{"EOP_Out", std::string("{tab}")}, {"KeyDelay", 40}};
    // There is no policy key and the user's is still empty, so the end key and the delay of 40
    // come from the recommendation.
    const TSettings shown = ReadLayeredSettings({nullptr, &user, &recommended}).Settings;
    ASSERT_EQ(shown.EndKeys, "{tab}");

    TSettings edited = shown;
    edited.EndMarker = "0D";
    {
        TChangesWriter changes(user, shown, WriteSettings);
        WriteSettings(edited, changes);
    }
    {
        // The baseline is now what the first save left, so the same settings on both sides give no
        // write.
        TChangesWriter changes(user, edited, WriteOptions);
        WriteOptions(edited, changes);
    }
    // The log was not cleared between the two saves, so this one entry is the sum of both. A
    // recommended {tab} or 40 copied into the user's key would show up here.
    EXPECT_EQ(Describe(user.written), "EOP_In=\"0D\" ");

    // The user's key holds only EOP_In by now. The marker therefore stays 0D, while the end key
    // and the delay follow the new recommendation to {enter} and 10.
    recommended.values = {{"EOP_Out", std::string("{enter}")}, {"KeyDelay", 10}};
    const TSettings later = ReadLayeredSettings({nullptr, &user, &recommended}).Settings;
    EXPECT_EQ(later.EndMarker, "0D");
    EXPECT_EQ(later.EndKeys, "{enter}");
    EXPECT_EQ(later.KeyDelay, 10u);
}

} // namespace
