#pragma once
// The rules of the Options window's Data page: the list of rules (one a
// line, each rule's problem beside it), a field for the rule to add or to
// put in place of the one picked, the buttons that add, change, remove and
// move the picked rule, and what becomes of a packet that no rule matches.
//
// Windows only; main thread.

#include <string>
#include <vector>

#include "app/windows/field_page_win.h"
#include "app/windows/options_part_win.h"
#include "components/forms/list_box_win.h"
#include "components/forms/panel_win.h"

class TRulesFields : public TOptionsPart {
public:
    TRulesFields(TComponent* owner, TFieldPage& page);

    void Show(const TSettings& settings) override;
    void Take(TSettings& settings) const override;
    bool Read(TSettings& settings) override;

    // The buttons' work: the rule field as a new rule after the one picked
    // (at the end when none is), in place of the one picked; the picked
    // rule removed, or moved by one place (-1 up, 1 down).
    void AddRule();
    void ChangeRule();
    void RemoveRule();
    void MoveRule(int by);
    const std::vector<std::string>& Rules() const { return rules_; }

    TLabel* lblRules = nullptr;
    TLabel* lblRulesHint = nullptr;
    TListBox* lbRules = nullptr;
    TLabel* lblRulesError = nullptr;
    TLabel* lblRule = nullptr;
    TEdit* edRule = nullptr;
    TLabel* lblRuleError = nullptr;
    TPanel* panRuleButtons = nullptr;
    TButton* btnRuleAdd = nullptr;
    TButton* btnRuleChange = nullptr;
    TButton* btnRuleRemove = nullptr;
    TButton* btnRuleUp = nullptr;
    TButton* btnRuleDown = nullptr;
    TLabel* lblNoRuleMatch = nullptr;
    TComboBox* cbxNoRuleMatch = nullptr;
    TLabel* lblNoRuleMatchError = nullptr;

private:
    // The list shows rules_, the picked one at index (-1: none).
    void Refill(int index);
    void PlaceButtons();

    TFieldPage& page_;
    std::vector<std::string> rules_;
};
