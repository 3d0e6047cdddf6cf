#pragma once
// A keyboard that types through another one but hands the key string
// interpreter's message boxes ("SendKeys") to a function of its owner
// instead of showing them. The program types each packet through one of
// these, so that a box never opens while the packet's keys are still on
// their way to the focused window: the owner shows it later.

#include <functional>
#include <string>

#include "keys/keyboard_platform.h"

// Receives the text and caption of a box that the interpreter would show.
using TKeyBoxSink = std::function<void(const std::string& text, const std::string& caption)>;

class TBoxRedirectKeyboard final : public TKeyboardPlatform {
public:
    TBoxRedirectKeyboard(TKeyboardPlatform& keyboard, TKeyBoxSink boxes)
        : keyboard_(keyboard), boxes_(std::move(boxes))
    {
    }

    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo) override;
    uint32_t SendInput(const std::vector<TKeyInput>& inputs) override;
    void* GetForegroundWindow() override;
    uint32_t GetWindowThreadProcessId(void* window) override;
    TKeyboardLayout GetKeyboardLayout(uint32_t threadId) override;
    uint32_t MapVirtualKeyExA(uint32_t code, uint32_t mapType, TKeyboardLayout layout) override;
    int16_t VkKeyScanExA(char ch, TKeyboardLayout layout) override;
    int16_t GetKeyState(int vk) override;
    bool GetKeyboardState(uint8_t (&state)[256]) override;
    bool SetKeyboardState(const uint8_t (&state)[256]) override;
    bool PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove) override;
    bool TranslateMessage(const TKeyMessage& msg) override;
    intptr_t DispatchMessageA(const TKeyMessage& msg) override;
    void WaitHandlingMessages(uint32_t milliseconds) override;
    // Hands the box over and answers as a closed OK box would (IDOK).
    int MessageBoxA(const std::string& text, const std::string& caption) override;
    uint16_t AnsiCharToUnicode(char ch) override;

private:
    TKeyboardPlatform& keyboard_;
    TKeyBoxSink boxes_;
};
