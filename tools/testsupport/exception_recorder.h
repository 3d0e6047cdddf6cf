#pragma once
// Installs itself as the exception handler for its lifetime and keeps the
// message of each exception that reaches it; the previous handler comes
// back when it goes.

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "components/core/exception_handler.h"

class TExceptionRecorder {
public:
    // onException, when given, runs after each message was kept.
    explicit TExceptionRecorder(std::function<void(const std::exception&)> onException = nullptr)
        : onException_(std::move(onException))
    {
        previous_ = SetExceptionHandler([this](const std::exception& e) {
            Messages.push_back(e.what());
            if (onException_) onException_(e);
        });
    }
    ~TExceptionRecorder() { SetExceptionHandler(std::move(previous_)); }
    TExceptionRecorder(const TExceptionRecorder&) = delete;
    TExceptionRecorder& operator=(const TExceptionRecorder&) = delete;

    std::vector<std::string> Messages;

private:
    std::function<void(const std::exception&)> onException_;
    TExceptionHandler previous_;
};
