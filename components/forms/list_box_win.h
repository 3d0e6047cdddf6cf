#pragma once
// A list of lines, one of which the user may pick (click, arrows). OnChange
// runs after the user has picked another line; SetItemIndex does not run
// it.

#include <string>

#include "components/forms/control_win.h"

class TListBox : public TControl {
public:
    TListBox(TComponent* owner, TWinControl* parent);
    const char* ClassName() const override { return "TListBox"; }

    TStrings& Items() { return items_; }
    const TStrings& Items() const { return items_; }

    // The picked line, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int value);

    TNotifyEvent OnChange;

protected:
    void WMCommand(WORD code, WORD id) override;

private:
    class ItemList final : public TStrings {
    public:
        explicit ItemList(TListBox& box) : box_(box) {}
        int Count() const override;
        std::string Strings(int index) const override;
        int Add(const std::string& text) override;
        void Clear() override;

    private:
        TListBox& box_;
    };

    ItemList items_{*this};
};
