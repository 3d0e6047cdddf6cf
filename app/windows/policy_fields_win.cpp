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
    const TRequestFields& r = *w.requests_;
    const TTypingMethodFields& m = *w.method_;
    const TRulesFields& rules = *w.rules_;
    // Each value the window shows and its field.
    const struct {
        const char* Name;
        TControl* Field;
    } fields[] = {
        {"Encoding", w.cbxEncoding},
        {"DeviceKeyStrings", w.cbDeviceKeyStrings},
        {"Filter", w.edFilter},
        {"Extract", w.edExtract},
        {"Translate", w.edTranslate},
        {"Prefix", w.edPrefix},
        {"Rules", rules.lbRules},
        {"NoRuleMatch", rules.cbxNoRuleMatch},
        {"KeyDelay", m.edKeyDelay},
        {"TypingMethod", m.cbxTypingMethod},
        {"PasteKeys", m.edPasteKeys},
        {"PasteRestore", m.edPasteRestore},
        {"TargetWindow", w.target_->edTargetWindow},
        {"Request", r.edRequest},
        {"ConnectRequest", r.edConnectRequest},
        {"RequestInterval", r.edRequestInterval},
        {"RequestHotkey", r.edRequestHotkey},
        {"RequestAfterPacket", r.cbRequestAfterPacket},
        {"RequestTimeout", r.edRequestTimeout},
        {"SkipRepeats", r.edSkipRepeats},
    };
    for (const auto& f : fields) {
        if (!PolicySets(enforced, f.Name)) continue;
        for (int i = 0; i < w.PageCount(); ++i) {
            TLabel* message = w.Page(i).MessageOf(f.Field);
            if (!message) continue;
            // The note takes the place of the field's message, which never
            // shows while the value is the policy's.
            message->Hide();
            TLabel* note = MarkSetByAdministrator(&w, message->Parent(), f.Field, message->Left(),
                                                  message->Top(), message->Width());
            note->SetBounds(message->Left(), message->Top(), message->Width(), message->Height());
        }
    }
    // The rules are edited through the field and the buttons beside the
    // list: while the policy sets them, those do nothing either.
    if (PolicySets(enforced, "Rules")) {
        for (TControl* c :
             {static_cast<TControl*>(rules.edRule), static_cast<TControl*>(rules.btnRuleAdd),
              static_cast<TControl*>(rules.btnRuleChange), static_cast<TControl*>(rules.btnRuleRemove),
              static_cast<TControl*>(rules.btnRuleUp), static_cast<TControl*>(rules.btnRuleDown)})
            c->SetEnabled(false);
    }
}
