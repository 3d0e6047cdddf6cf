/*
 * Tells whether the policy sets a named value, and marks a field by disabling it and placing a
 * grey note where the caller says.
 */
#include "app/windows/policy_marks_win.h"

#include <windows.h>

#include "app/settings/settings_policy.h"

namespace {

// The colour of text that tells, not warns.
constexpr COLORREF kNoteColor = RGB(0x55, 0x55, 0x55);
constexpr int kNoteHeight = 13;

} // namespace

bool PolicySets(const std::vector<std::string>& enforced, const std::string& name)
{
    return HoldsSettingName(enforced, name);
}

TLabel* MarkSetByAdministrator(TComponent* owner, TWinControl* parent, TControl* field, int left, int top,
                               int width)
{
    // Without a field only the note is made.
    if (field) field->SetEnabled(false);
    auto* note = new TLabel(owner, parent);
    // Keeps the label at the width given.
    note->SetAutoSize(false);
    note->SetBounds(left, top, width, kNoteHeight);
    note->SetFontColor(kNoteColor);
    note->SetCaption(kSetByAdministrator);
    return note;
}
