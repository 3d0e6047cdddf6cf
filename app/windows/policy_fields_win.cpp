#include "app/windows/policy_fields_win.h"

#include <windows.h>

#include "app/windows/UF_Main_win.h"
#include "app/windows/UF_Options_win.h"
#include "app/windows/policy_marks_win.h"

namespace {

// A caption's line height: the note takes the line under it.
constexpr int kCaptionLine = 13;

// The note under caption, as wide as the space left of the field.
TLabel* MarkUnderCaption(TComponent* owner, TWinControl* parent, TControl* field, const TControl& caption,
                         int fieldLeft, int linesBelow = 1)
{
    return MarkSetByAdministrator(owner, parent, field, caption.Left(),
                                  caption.Top() + kCaptionLine * linesBelow, fieldLeft - caption.Left() - 4);
}

} // namespace

void MarkMainWindowPolicies(TF_Main& w, const std::vector<std::string>& enforced)
{
    if (PolicySets(enforced, "ComConfig") || PolicySets(enforced, "NetworkPort")) {
        // The port is part of the port's record: the box that picks it
        // goes with it.
        EnableWindow(w.pbIn->Handle(), FALSE);
        MarkUnderCaption(&w, w.Panel1, nullptr, *w.lblPort, w.edEOP_in->Left());
    }
    if (PolicySets(enforced, "EOP_In"))
        MarkUnderCaption(&w, w.Panel1, w.edEOP_in, *w.lblEOP_in, w.edEOP_in->Left());
    if (PolicySets(enforced, "EOP_Out")) {
        const TLabel* note =
            MarkUnderCaption(&w, w.Panel1, w.cbxEOP_out, *w.lblEOP_out, w.cbxEOP_out->Left());
        // The last row's note reaches below the rows: the panel (and with
        // it the window) grows to show it whole. The field's own message
        // never shows while the field is the policy's.
        const int bottom = note->Top() + note->Height() + 2;
        if (w.Panel1->Height() < bottom) {
            w.SetAutoSize(false);
            w.Panel1->SetHeight(bottom);
            w.SetAutoSize(true);
        }
    }
}

void MarkOptionsPolicies(TF_Options& w, const std::vector<std::string>& enforced)
{
    const int fieldLeft = w.edPrefix->Left();
    if (PolicySets(enforced, "KeyDelay")) MarkUnderCaption(&w, &w, w.edKeyDelay, *w.lblKeyDelay, fieldLeft);
    if (PolicySets(enforced, "DeviceKeyStrings")) {
        // The box's caption fills its row: the note goes at its end.
        TCheckBox& box = *w.cbDeviceKeyStrings;
        box.SetBounds(box.Left(), box.Top(), fieldLeft + 60 - box.Left(), box.Height());
        MarkSetByAdministrator(&w, &w, &box, fieldLeft + 68, box.Top() + 2, w.ClientWidth() - fieldLeft - 76);
    }
    if (PolicySets(enforced, "Encoding")) MarkUnderCaption(&w, &w, w.cbxEncoding, *w.lblEncoding, fieldLeft);
    if (PolicySets(enforced, "Prefix")) MarkUnderCaption(&w, &w, w.edPrefix, *w.lblPrefix, fieldLeft);
    // Under the caption and its hint.
    if (PolicySets(enforced, "Translate"))
        MarkUnderCaption(&w, &w, w.edTranslate, *w.lblTranslate, fieldLeft, 2);
    if (PolicySets(enforced, "Filter")) MarkUnderCaption(&w, &w, w.edFilter, *w.lblFilter, fieldLeft);
    if (PolicySets(enforced, "Extract")) MarkUnderCaption(&w, &w, w.edExtract, *w.lblExtract, fieldLeft);
    TRequestFields& r = *w.requests_;
    const struct {
        const char* Name;
        TEdit* Field;
        TLabel* Caption;
    } requestFields[] = {
        {"Request", r.edRequest, r.lblRequest},
        {"ConnectRequest", r.edConnectRequest, r.lblConnectRequest},
        {"RequestInterval", r.edRequestInterval, r.lblRequestInterval},
        {"RequestHotkey", r.edRequestHotkey, r.lblRequestHotkey},
        {"RequestTimeout", r.edRequestTimeout, r.lblRequestTimeout},
        {"SkipRepeats", r.edSkipRepeats, r.lblSkipRepeats},
    };
    TTypingMethodFields& m = *w.method_;
    if (PolicySets(enforced, "TypingMethod"))
        MarkUnderCaption(&w, &w, m.cbxTypingMethod, *m.lblTypingMethod, fieldLeft);
    if (PolicySets(enforced, "PasteKeys"))
        MarkUnderCaption(&w, &w, m.edPasteKeys, *m.lblPasteKeys, fieldLeft);
    if (PolicySets(enforced, "PasteRestore"))
        MarkUnderCaption(&w, &w, m.edPasteRestore, *m.lblPasteRestore, fieldLeft);
    for (const auto& f : requestFields)
        if (PolicySets(enforced, f.Name)) MarkUnderCaption(&w, &w, f.Field, *f.Caption, fieldLeft);
    if (PolicySets(enforced, "TargetWindow")) {
        TTargetWindowField& t = *w.target_;
        MarkUnderCaption(&w, &w, t.edTargetWindow, *t.lblTargetWindow, fieldLeft);
    }
    if (PolicySets(enforced, "RequestAfterPacket")) {
        TCheckBox& box = *r.cbRequestAfterPacket;
        box.SetBounds(box.Left(), box.Top(), fieldLeft + 60 - box.Left(), box.Height());
        MarkSetByAdministrator(&w, &w, &box, fieldLeft + 68, box.Top() + 2, w.ClientWidth() - fieldLeft - 76);
    }
}
