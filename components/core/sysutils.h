#pragma once
// Failures travel as exceptions carrying a message text: Exception, and
// EConvertError for text that is not a number; and the program's
// text-to-integer conversions (StrToInt and its relatives).

#include <cstdint>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// Raised by the conversions; message "'%s' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Standard integer conversion: optional leading blanks, optional '+' or '-',
// then decimal digits in the signed 32-bit range, or after '$', 'x', 'X',
// '0x' or '0X' at most 8 hexadecimal digits taken as a 32-bit pattern;
// nothing may follow the digits.
bool TryStrToInt(const std::string& text, int32_t& value);

// As TryStrToInt; raises EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const std::string& text);

// As TryStrToInt; gives def when the text does not convert.
int32_t StrToIntDef(const std::string& text, int32_t def);

// The value of a hexadecimal digit (either case); -1 for any other character.
int HexDigit(char c);

// A byte as two upper-case hexadecimal digits ("1D").
std::string HexByte(uint8_t b);

// The message of the conversion error for a text.
std::string InvalidIntegerMessage(const std::string& text);

// The message text of any exception, for the error boxes and log lines.
std::string ExceptionMessage(const std::exception& e);
