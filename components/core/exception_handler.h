#pragma once
// Where an exception that escapes an event handler goes. Components that run
// handlers from window procedures or message callbacks catch the exception
// and pass it here; the application object installs its standard error box
// (TApplication::HandleException). Without an installed handler the
// exception is written to stderr and dropped, so a message loop never ends
// because of it.

#include <exception>
#include <functional>

using TExceptionHandler = std::function<void(const std::exception&)>;

// Installs a handler and returns the previous one.
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);

// Passes the exception to the installed handler. Never throws.
void HandleException(const std::exception& e);

// For catch (...) blocks: passes the current exception on, turning foreign
// exceptions into an Exception with a generic message.
void HandleCurrentException();
