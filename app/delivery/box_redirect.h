#pragma once
// Message boxes that the key string interpreter would show ("SendKeys"),
// handed to a function of the owner instead. The program types each packet
// with these boxes, so that a box never opens while the packet's keys are
// still on their way to the focused window: the owner shows it later.

#include <functional>
#include <string>

#include "keys/message_boxes.h"

// Receives the text and caption of a box that the interpreter would show.
using TKeyBoxSink = std::function<void(const std::string& text, const std::string& caption)>;

class TBoxRedirect final : public TMessageBoxes {
public:
    explicit TBoxRedirect(TKeyBoxSink boxes) : boxes_(std::move(boxes)) {}

    // Hands the box over and answers as a closed OK box would (IDOK).
    int MessageBoxA(const std::string& text, const std::string& caption) override;

private:
    TKeyBoxSink boxes_;
};
