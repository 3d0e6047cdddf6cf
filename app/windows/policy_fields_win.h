#pragma once
// The fields of the main window and the Options window whose values the
// administrator's policy sets: disabled, each with "Set by your
// administrator" under its caption. Windows only.

#include <string>
#include <vector>

class TF_Main;
class TF_Options;

// enforced: the names of the values the policy sets (TLoadedSettings).
// "ComConfig" stands for the port box and "COM parameters" (the window's
// update of that action asks PolicySets itself).
void MarkMainWindowPolicies(TF_Main& window, const std::vector<std::string>& enforced);
void MarkOptionsPolicies(TF_Options& window, const std::vector<std::string>& enforced);
