#pragma once
// A part of the Options window: the fields of some settings on one of its
// pages, made on that page's TFieldPage. The window shows the settings in
// every part, takes them back for Try it and checks them on OK; a new
// group of settings is a new part (on a page of its own or on one that
// has room) and a line where the window makes its parts.
//
// Windows only; main thread.

#include <functional>

#include "app/settings/settings.h"

class TOptionsPart {
public:
    virtual ~TOptionsPart() = default;

    virtual void Show(const TSettings& settings) = 0;
    // The fields' values into settings as they stand, unchecked (for Try
    // it); fields that Try it does not need may be left out.
    virtual void Take(TSettings& settings) const = 0;
    // The fields' values into settings, checked; false when one is not
    // good (its message is then shown beside it).
    virtual bool Read(TSettings& settings) = 0;

    // Runs when a field that Try it depends on changes (the window sets it).
    std::function<void()> OnChange;

protected:
    void Changed()
    {
        if (OnChange) OnChange();
    }
};
