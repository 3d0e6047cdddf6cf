#pragma once
// The text of the application's standard error box: the exception's message
// with a full stop appended when its last character sorts above "." (byte
// order: letters, digits, '/', high characters). "abc" -> "abc.",
// "x!" -> "x!", "x/" -> "x/.", "" -> "".

#include <string>

std::string ErrorBoxText(const std::string& message);
