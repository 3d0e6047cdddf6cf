#pragma once
// A drop-down combo box with free text entry: the user picks one of Items
// or types any text; or, made with csDropDownList, one where the user can
// only pick one of Items (Text() is then the picked entry's, and SetText
// picks the entry of exactly that text, or none). Height() is the height of the closed box; the list
// drops below it with up to DropDownCount lines.
//
// OnChange runs after the user has typed into the box or picked an entry
// (the text is then already the entry's); SetText and SetItemIndex do not
// run it.

#include <string>

#include "components/forms/control_win.h"

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TControl {
public:
    TComboBox(TComponent* owner, TWinControl* parent, TComboBoxStyle style = csDropDown);
    const char* ClassName() const override { return "TComboBox"; }

    // The entries of the list, in order.
    TStrings& Items() { return items_; }
    const TStrings& Items() const { return items_; }

    std::string Text() const;
    void SetText(const std::string& value);

    // The picked entry, -1 when the text is not one picked from the list.
    int ItemIndex() const;
    void SetItemIndex(int value);

    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int value);

    TNotifyEvent OnChange;

protected:
    void ApplyBounds() override;
    void WMCommand(WORD code, WORD id) override;

private:
    class ItemList final : public TStrings {
    public:
        explicit ItemList(TComboBox& box) : box_(box) {}
        int Count() const override;
        std::string Strings(int index) const override;
        int Add(const std::string& text) override;
        void Clear() override;

    private:
        TComboBox& box_;
    };

    ItemList items_{*this};
    TComboBoxStyle style_;
    int dropDownCount_ = 8;
};
