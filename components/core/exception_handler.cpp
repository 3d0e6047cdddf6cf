#include "exception_handler.h"

#include <cstdio>

#include "sysutils.h"

namespace {
TExceptionHandler& Installed()
{
    static TExceptionHandler handler;
    return handler;
}
} // namespace

TExceptionHandler SetExceptionHandler(TExceptionHandler handler)
{
    TExceptionHandler previous = std::move(Installed());
    Installed() = std::move(handler);
    return previous;
}

void HandleException(const std::exception& e)
{
    try {
        if (Installed()) {
            Installed()(e);
            return;
        }
        // Written piece by piece: printf would link a formatter of its own.
        std::fputs("unhandled exception: ", stderr);
        std::fputs(e.what(), stderr);
        std::fputs("\n", stderr);
    } catch (...) {
        // The handler itself failed; nothing sensible is left to do.
    }
}

void HandleCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleException(Exception("Unknown exception"));
    }
}
