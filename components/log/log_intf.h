#pragma once
// What the program's code needs of a log component: LogMessage with a level.
// TLogFile is the real one; tests use recording logs.

#include <string>

#include "components/core/component.h"

enum TDetailLevel : int { dlSimple = 0, dlDetail = 1, dlDebug = 2 };

class TCustomLogFile : public TComponent {
public:
    using TComponent::TComponent;
    ~TCustomLogFile() override { SendFreeNotifications(); }
    const char* ClassName() const override { return "TCustomLogFile"; }

    // Writes one line when level is not above DetailLevel.
    virtual void LogMessage(TDetailLevel level, const std::string& text) = 0;
};
