#pragma once
// A field whose value the administrator's policy sets: shown, but
// disabled, with "Set by your administrator" beside it. Windows only.

#include <string>
#include <vector>

#include "components/forms/control_win.h"
#include "components/forms/label_win.h"

// Whether the policy sets the value named name (enforced: the names from
// TSettingsStore::Load or EnforcedNames).
bool PolicySets(const std::vector<std::string>& enforced, const std::string& name);

// Disables field (when given) and puts the note, a label of its own, at
// left, top (width wide) in parent; the label is returned.
TLabel* MarkSetByAdministrator(TComponent* owner, TWinControl* parent, TControl* field, int left, int top,
                               int width);
