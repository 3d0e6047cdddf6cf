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
        std::fprintf(stderr, "unhandled exception: %s\n", e.what());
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
