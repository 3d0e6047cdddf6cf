#pragma once
// The number format of a rule's template: "${1:number 0.00}" reads what
// the device sent as a decimal number and writes it with the decimals and
// the decimal mark of the picture, "${1:number 0.000 /1000}" divides it
// first, "*" multiplies.
//
// What is read: blanks, then a sign (+ or -) and blanks, then digits with
// one decimal point or comma among them, then blanks ("+  012.340" is
// 12.34). The picture: zeros, the fewest integer digits written, then a
// point or a comma and a zero for each decimal written ("0,00"). The
// result is rounded half away from zero (2.345 to 2.35, -2.345 to -2.35);
// a result that rounds to zero has no sign. The arithmetic is decimal and
// exact: 1.005 rounds to 1.01, never to 1.00 as binary fractions would.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct TNumberPicture {
    size_t IntegerDigits = 1;
    size_t Decimals = 0;
    char Mark = '.';
    // The factor to divide by (Divide) or multiply with, as written: digits
    // with at most one '.'; empty for none.
    bool Divide = false;
    std::string Factor;
};

// The picture of "number PICTURE [/N | *N]" (the text after "number ");
// nothing, with what is wrong in problem, when it is not one.
std::optional<TNumberPicture> ParseNumberPicture(std::string_view text, std::string& problem);

// The text written as the picture asks; nothing when it is not a number.
std::optional<std::string> FormatNumber(std::string_view text, const TNumberPicture& picture);
