#pragma once
// The message boxes of the key string interpreter ("SendKeys").

#include <string>

class TMessageBoxes {
public:
    virtual ~TMessageBoxes() = default;

    // MessageBoxA(no owner, text, caption, MB_OK): modal, returns when it
    // has been closed.
    virtual int MessageBoxA(const std::string& text, const std::string& caption) = 0;
};
