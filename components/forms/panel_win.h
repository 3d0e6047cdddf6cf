#pragma once
// A plain container without bevel: children aligned to its top (or filling
// it) or placed at their own position, as described in control_win.h.

#include "components/forms/control_win.h"

class TPanel : public TWinControl {
public:
    TPanel(TComponent* owner, TWinControl* parent);
    ~TPanel() override;
    const char* ClassName() const override { return "TPanel"; }

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
};
