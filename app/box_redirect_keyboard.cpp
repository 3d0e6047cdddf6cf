/*
 * Passes the keyboard calls on to the wrapped platform with their arguments and results unchanged,
 * so that typing through this object works as typing through that platform does. Only a message
 * box takes another path: its text and caption go to the function given at construction, and the
 * caller has its answer without waiting for a user. The wrapped platform is held by reference and
 * must outlive this object.
 */
#include "box_redirect_keyboard.h"

namespace {

constexpr int kIdOk = 1; // what MessageBoxA returns for the OK button

} // namespace

void TBoxRedirectKeyboard::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo)
{
    keyboard_.keybd_event(vk, scan, flags, extraInfo);
}

uint32_t TBoxRedirectKeyboard::SendInput(const std::vector<TKeyInput>& inputs)
{
    return keyboard_.SendInput(inputs);
}

void* TBoxRedirectKeyboard::GetForegroundWindow()
{
    return keyboard_.GetForegroundWindow();
}

uint32_t TBoxRedirectKeyboard::GetWindowThreadProcessId(void* window)
{
    return keyboard_.GetWindowThreadProcessId(window);
}

TKeyboardLayout TBoxRedirectKeyboard::GetKeyboardLayout(uint32_t threadId)
{
    return keyboard_.GetKeyboardLayout(threadId);
}

uint32_t TBoxRedirectKeyboard::MapVirtualKeyExA(uint32_t code, uint32_t mapType, TKeyboardLayout layout)
{
    return keyboard_.MapVirtualKeyExA(code, mapType, layout);
}

int16_t TBoxRedirectKeyboard::VkKeyScanExA(char ch, TKeyboardLayout layout)
{
    return keyboard_.VkKeyScanExA(ch, layout);
}

int16_t TBoxRedirectKeyboard::GetKeyState(int vk)
{
    return keyboard_.GetKeyState(vk);
}

// The array is passed by reference, so the wrapped platform works on the caller's own 256 bytes.
bool TBoxRedirectKeyboard::GetKeyboardState(uint8_t (&state)[256])
{
    return keyboard_.GetKeyboardState(state);
}

bool TBoxRedirectKeyboard::SetKeyboardState(const uint8_t (&state)[256])
{
    return keyboard_.SetKeyboardState(state);
}

bool TBoxRedirectKeyboard::PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove)
{
    return keyboard_.PeekMessageA(msg, first, last, remove);
}

bool TBoxRedirectKeyboard::TranslateMessage(const TKeyMessage& msg)
{
    return keyboard_.TranslateMessage(msg);
}

intptr_t TBoxRedirectKeyboard::DispatchMessageA(const TKeyMessage& msg)
{
    return keyboard_.DispatchMessageA(msg);
}

void TBoxRedirectKeyboard::WaitHandlingMessages(uint32_t milliseconds)
{
    keyboard_.WaitHandlingMessages(milliseconds);
}

int TBoxRedirectKeyboard::MessageBoxA(const std::string& text, const std::string& caption)
{
    // Calling an empty std::function would throw, so without a receiver the box is dropped and
    // still answered with OK. The receiver runs inside this call, before the interpreter goes on;
    // one that showed the box right here would hold up the remaining keys.
    if (boxes_) boxes_(text, caption);
    return kIdOk;
}

uint16_t TBoxRedirectKeyboard::AnsiCharToUnicode(char ch)
{
    return keyboard_.AnsiCharToUnicode(ch);
}
