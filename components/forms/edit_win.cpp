/*
 * Wraps the system's edit control. A change reaches OnChange by one of two routes: the user's
 * arrives as EN_CHANGE through WMCommand, while SetText calls Change itself and holds settingText_
 * true so that WMCommand ignores a notification caused by the same call. Typed characters are
 * filtered in a window subclass that carries the object's pointer; the constructor installs it and
 * the destructor removes it.
 */
#include "components/forms/edit_win.h"

#include <commctrl.h>

#include "components/core/exception_handler.h"

namespace {
constexpr UINT_PTR kSubclassId = 1;
} // namespace

std::string WindowText(HWND wnd)
{
    if (!wnd) return std::string();
    int length = GetWindowTextLengthA(wnd);
    if (length <= 0) return std::string();
    // One byte more than the length, for the null that GetWindowTextA writes; the resize below
    // cuts it off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(wnd, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

TEdit::TEdit(TComponent* owner, TWinControl* parent, bool multiLine) : TControl(owner, parent)
{
    StoreBounds(0, 0, 121, multiLine ? 89 : 21);
    const DWORD lines = multiLine ? ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL : 0;
    CreateHandle("EDIT", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | lines, WS_EX_CLIENTEDGE);
    if (Handle())
        SetWindowSubclass(Handle(), &TEdit::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

TEdit::~TEdit()
{
    if (Handle()) RemoveWindowSubclass(Handle(), &TEdit::SubclassProc, kSubclassId);
}

std::string TEdit::Text() const
{
    return WindowText(Handle());
}

void TEdit::SetText(const std::string& value)
{
    if (!Handle() || Text() == value) return;
    // The edit's own change notification for this is left out: OnChange runs
    // here once, so that its exceptions reach the caller.
    settingText_ = true;
    SetWindowTextA(Handle(), value.c_str());
    settingText_ = false;
    Change();
}

void TEdit::SetMaxLength(int value)
{
    // A negative value counts as 0; cast directly, -1 would become a huge limit.
    if (Handle()) SendMessageA(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(value < 0 ? 0 : value), 0);
}

void TEdit::Change()
{
    if (OnChange) OnChange(this);
}

void TEdit::WMCommand(WORD code, WORD)
{
    if (code == EN_CHANGE && !settingText_) Change();
}

LRESULT CALLBACK TEdit::SubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR refData)
{
    if (msg == WM_NCDESTROY) {
        // The window can go before the object does, so the subclass also comes off here, at the
        // last message a window gets.
        RemoveWindowSubclass(wnd, &TEdit::SubclassProc, id);
    } else if (msg == WM_CHAR) {
        auto* self = reinterpret_cast<TEdit*>(refData);
        if (self && self->OnKeyPress) {
            // Passing through unsigned char both ways avoids sign extension: 0xE9 may be a
            // negative char here, yet it returns to wParam as 0xE9.
            char key = static_cast<char>(static_cast<unsigned char>(wParam));
            try {
                self->OnKeyPress(self, key);
            } catch (...) {
                HandleCurrentException();
                return 0;
            }
            if (key == 0) return 0;
            wParam = static_cast<unsigned char>(key);
        }
    }
    return DefSubclassProc(wnd, msg, wParam, lParam);
}
