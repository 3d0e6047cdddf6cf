#pragma once
// Static text at a position. With AutoSize (on by default) the label is as
// large as its caption in the default font (each line of a caption of
// several lines, CR LF between them). With ShowAccelChar a '&' marks the
// next letter as the access key of the field made after the label: it is
// underlined, Alt and the letter (or the letter alone where no field takes
// text) puts the focus in that field, and "&&" shows one '&'.

#include <string>

#include "components/forms/control_win.h"

class TLabel : public TControl {
public:
    TLabel(TComponent* owner, TWinControl* parent);
    const char* ClassName() const override { return "TLabel"; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);

    bool AutoSize() const { return autoSize_; }
    // Without AutoSize, a caption longer than the width breaks into lines.
    void SetAutoSize(bool value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    // The caption's colour; CLR_INVALID (the default) for the system's.
    void SetFontColor(COLORREF value);

    // With AutoSize the size follows the font, which the system has already
    // sized for the screen: only the position is scaled.
    void ScaleBy(int multiplier, int divider) override;

protected:
    bool CtlColor(HDC dc, HBRUSH& brush) override;

private:
    void AdjustSize();

    std::string caption_;
    bool autoSize_ = true;
    bool showAccelChar_ = false;
    COLORREF fontColor_ = CLR_INVALID;
};
