/*
 * Edits a list of packet rules held as text in rules_, with the list box as a view of it. The
 * buttons change rules_ at the picked index and then call Refill, which rebuilds the view, picks a
 * row and reports the change. Show replaces rules_ from the settings, Take copies it out, and Read
 * also checks it as a whole. A row's index in the list box must stay its index in rules_, since
 * every edit relies on that.
 */
#include "app/windows/options_rules_win.h"

#include <windows.h>

#include "app/settings/packet_rules.h"

namespace {

// The list shows this many rules; the buttons are this wide at 96 pixels
// per inch, with this gap.
constexpr int kRuleLines = 5;
constexpr int kRuleButtonWidth = 64;
constexpr int kRuleButtonGap = 6;

} // namespace

TRulesFields::TRulesFields(TComponent* owner, TFieldPage& page) : page_(page)
{
    lblRules = page.AddCaption("&Rules", &lblRulesHint, "PATTERN => TEMPLATE");
    lbRules = new TListBox(owner, page.Parent());
    lblRulesError = page.AddField(lbRules, TFieldSize::Full(kRuleLines));
    edRule = page.AddEdit("Ru&le", TFieldSize::Full(), &lblRule, &lblRuleError);
    panRuleButtons = new TPanel(owner, page.Parent());
    // The buttons in a row of their own at the margin: five of them are
    // wider than the field column.
    page.AddWideField(panRuleButtons, TFieldSize::Full(), 0);
    const auto button = [&](const char* caption) {
        auto* b = new TButton(owner, panRuleButtons);
        b->SetCaption(caption);
        return b;
    };
    btnRuleAdd = button("&Add");
    btnRuleChange = button("C&hange");
    btnRuleRemove = button("Re&move");
    btnRuleUp = button("&Up");
    btnRuleDown = button("&Down");
    cbxNoRuleMatch = page.AddCombo("When &no rule matches", {"Type", "Ignore"}, TFieldSize::ForText("Ignore"),
                                   &lblNoRuleMatch, &lblNoRuleMatchError);

    // The picked rule is copied into the field, where it can be edited and put back with
    // ChangeRule. Without a pick the index is negative and the field keeps its text.
    lbRules->OnChange = [this](TObject*) {
        const int index = lbRules->ItemIndex();
        if (index >= 0) edRule->SetText(rules_[static_cast<size_t>(index)]);
    };
    // Typing only updates the message: rules_ stays as it is until a button is used, so Changed()
    // is not called here. An empty field counts as no problem.
    edRule->OnChange = [this](TObject*) {
        std::string problem;
        const std::string text = edRule->Text();
        lblRuleError->SetCaption(text.empty() || ParsePacketRule(text, problem) ? "" : problem);
    };
    btnRuleAdd->OnClick = [this](TObject*) { AddRule(); };
    btnRuleChange->OnClick = [this](TObject*) { ChangeRule(); };
    btnRuleRemove->OnClick = [this](TObject*) { RemoveRule(); };
    btnRuleUp->OnClick = [this](TObject*) { MoveRule(-1); };
    btnRuleDown->OnClick = [this](TObject*) { MoveRule(1); };
    cbxNoRuleMatch->OnChange = [this](TObject*) { Changed(); };
    // Has to come after the five buttons are made, as it uses each of them.
    PlaceButtons();
}

// At 96 pixels per inch the buttons start at 0, 70, 140, 210 and 280, and the last ends at 344.
void TRulesFields::PlaceButtons()
{
    const int width = page_.Scaled(kRuleButtonWidth);
    const int gap = page_.Scaled(kRuleButtonGap);
    const int height = page_.LineHeight() + page_.Scaled(2);
    int left = 0;
    for (TButton* b : {btnRuleAdd, btnRuleChange, btnRuleRemove, btnRuleUp, btnRuleDown}) {
        b->SetBounds(left, 0, width, height);
        left += width + gap;
    }
}

// index must be -1 or a valid index of rules_ as it is now, after the caller's change.
void TRulesFields::Refill(int index)
{
    const std::vector<std::string> problems = RuleLineProblems(rules_);
    lbRules->Items().Clear();
    for (size_t i = 0; i < rules_.size(); ++i) {
        // The number, counted from 1, and the problem are only for show; rules_ keeps the bare
        // text, which is why the other methods read rules_ and not the list's rows.
        std::string line = std::to_string(i + 1) + "  " + rules_[i];
        if (!problems[i].empty()) line += "    <- " + problems[i];
        lbRules->Items().Add(line);
    }
    lbRules->SetItemIndex(index);
    // Only the first problem goes under the list. With none, first stays empty and clears the old
    // message.
    std::string first;
    for (size_t i = 0; i < problems.size() && first.empty(); ++i)
        if (!problems[i].empty()) first = "Rule " + std::to_string(i + 1) + ": " + problems[i];
    lblRulesError->SetCaption(first);
    // Show comes through here too, so OnChange also runs when settings are merely put into the
    // fields.
    Changed();
}

void TRulesFields::AddRule()
{
    const std::string text = edRule->Text();
    // Text in which RuleLines finds no rule is not added. A rule that goes in with a problem is
    // marked by Refill.
    if (RuleLines({text}).empty()) return;
    const int picked = lbRules->ItemIndex();
    // With three rules and the first picked (0) the new one goes to 1; with none picked it goes to
    // 3, the end. It is then picked itself, so rules added one after another keep their order.
    const size_t at = picked < 0 ? rules_.size() : static_cast<size_t>(picked) + 1;
    rules_.insert(rules_.begin() + static_cast<std::ptrdiff_t>(at), text);
    Refill(static_cast<int>(at));
}

void TRulesFields::ChangeRule()
{
    const int picked = lbRules->ItemIndex();
    const std::string text = edRule->Text();
    if (picked < 0 || RuleLines({text}).empty()) return;
    rules_[static_cast<size_t>(picked)] = text;
    Refill(picked);
}

void TRulesFields::RemoveRule()
{
    const int picked = lbRules->ItemIndex();
    if (picked < 0) return;
    rules_.erase(rules_.begin() + picked);
    // The pick stays at its place, now the next rule. Removing the last of three picks min(2, 1) =
    // 1, and removing the only one gives min(0, -1) = -1, no pick.
    Refill(std::min(picked, static_cast<int>(rules_.size()) - 1));
}

void TRulesFields::MoveRule(int by)
{
    const int picked = lbRules->ItemIndex();
    const int to = picked + by;
    // picked needs its own test: with none picked, moving down gives -1 + 1 = 0, which looks like
    // a valid place.
    if (picked < 0 || to < 0 || to >= static_cast<int>(rules_.size())) return;
    std::swap(rules_[static_cast<size_t>(picked)], rules_[static_cast<size_t>(to)]);
    Refill(to);
}

void TRulesFields::Show(const TSettings& settings)
{
    rules_ = RuleLines(settings.Rules);
    const std::optional<TNoRuleMatch> noRuleMatch = NoRuleMatchFromText(settings.NoRuleMatch);
    // Any value other than Ignore, also one that cannot be read, is shown as Type.
    cbxNoRuleMatch->SetText(noRuleMatch == TNoRuleMatch::Ignore ? "Ignore" : "Type");
    edRule->SetText("");
    Refill(-1);
}

void TRulesFields::Take(TSettings& settings) const
{
    settings.Rules = rules_;
    settings.NoRuleMatch = cbxNoRuleMatch->Text();
}

bool TRulesFields::Read(TSettings& settings)
{
    Take(settings);
    const std::optional<std::string> problem = RulesSettingProblem(settings.Rules);
    // Replaces the message Refill left here with the verdict on the whole list.
    lblRulesError->SetCaption(problem.value_or(""));
    return !problem;
}
