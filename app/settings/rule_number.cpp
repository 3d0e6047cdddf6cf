/*
 * Reads a number picture and writes decimal text the way it asks, working on digit strings so that
 * no binary fraction gets in. ParseNumberPicture checks the picture and its factor, and
 * FormatNumber relies on that check. FormatNumber turns the value into a numerator and a
 * denominator, scales them by the factor and the wanted decimals, and rounds a single time, in
 * DivideRounded. The helpers work on digits without leading zeros, which Compare needs and Normal
 * restores.
 */
#include "app/settings/rule_number.h"

#include <algorithm>
#include <vector>

namespace {

// Whole numbers of any size as their decimal digits, the most significant
// first, without leading zeros ("" is zero). Only what rounding a quotient
// needs.
using TDigits = std::string;

TDigits Normal(TDigits d)
{
    const size_t first = d.find_first_not_of('0');
    return first == std::string::npos ? TDigits() : d.substr(first);
}

// Length decides first, so "9" is less than "10"; equal lengths compare as text. Both steps hold
// only without leading zeros.
int Compare(const TDigits& a, const TDigits& b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

TDigits Multiply(const TDigits& a, const TDigits& b)
{
    if (a.empty() || b.empty()) return {};
    std::string sum(a.size() + b.size(), '0');
    std::vector<int> cells(a.size() + b.size(), 0);
    // Products are gathered by place and carried afterwards. For 25 * 4 the cells are 0, 8, 20;
    // carrying from the right makes them 1, 0, 0.
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;) cells[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    for (size_t k = cells.size(); k-- > 1;) {
        cells[k - 1] += cells[k] / 10;
        cells[k] %= 10;
    }
    for (size_t k = 0; k < cells.size(); ++k) sum[k] = static_cast<char>('0' + cells[k]);
    return Normal(sum);
}

// Works from the last digit to the left. A borrow out of the first digit would be lost, which is
// why a must not be the smaller one.
TDigits Subtract(const TDigits& a, const TDigits& b) // a >= b
{
    std::string result = a;
    int borrow = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        const size_t ai = result.size() - 1 - i;
        int d = result[ai] - '0' - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = d < 0 ? 1 : 0;
        if (d < 0) d += 10;
        result[ai] = static_cast<char>('0' + d);
    }
    return Normal(result);
}

// a / b rounded half away from zero (b not zero).
TDigits DivideRounded(const TDigits& a, const TDigits& b)
{
    TDigits quotient;
    TDigits rest;
    // Long division, one digit at a time. rest is less than b before each digit, so times is 9 at
    // most and fits one character. With a b of zero the inner loop would not end.
    for (char digit : a) {
        rest = Normal(rest + digit);
        int times = 0;
        while (Compare(rest, b) >= 0) {
            rest = Subtract(rest, b);
            ++times;
        }
        quotient += static_cast<char>('0' + times);
    }
    quotient = Normal(quotient);
    // Half of b or more left: one up.
    if (Compare(Multiply(rest, "2"), b) < 0) return quotient;
    // Adds one by hand: nines at the end turn to 0 and the digit before them goes up, 199 to 200.
    // If all were nines, a 1 goes in front, 99 to 100.
    TDigits up = quotient.empty() ? TDigits("0") : quotient;
    size_t i = up.size();
    while (i > 0 && up[i - 1] == '9') up[--i] = '0';
    if (i == 0) return "1" + up;
    ++up[i - 1];
    return up;
}

bool IsNumberBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A decimal as its digits and the number of them after the point.
struct TDecimal {
    bool Negative = false;
    TDigits Digits;
    size_t Scale = 0;
};

// digits with at most one '.' or ',' (comma only when allowed).
std::optional<TDecimal> ReadUnsigned(std::string_view text, bool commaToo)
{
    TDecimal d;
    bool point = false;
    size_t digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            d.Digits += c;
            ++digits;
            if (point) ++d.Scale;
        } else if ((c == '.' || (commaToo && c == ',')) && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    // Dropping leading zeros leaves Scale as it was: 0.05 becomes the digit 5 with scale 2.
    d.Digits = Normal(d.Digits);
    return d;
}

std::string TrimmedNumber(std::string_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsNumberBlank(text[first])) ++first;
    while (last > first && IsNumberBlank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

TDigits PowerOfTen(size_t n)
{
    return "1" + std::string(n, '0');
}

} // namespace

std::optional<TNumberPicture> ParseNumberPicture(std::string_view text, std::string& problem)
{
    TNumberPicture picture;
    const std::string all = TrimmedNumber(text);
    const size_t blank = all.find_first_of(" \t");
    const std::string shape = all.substr(0, blank);
    std::string factor = blank == std::string::npos ? std::string() : TrimmedNumber(all.substr(blank));
    const size_t mark = shape.find_first_of(".,");
    const std::string integer = shape.substr(0, mark);
    const std::string decimals = mark == std::string::npos ? std::string() : shape.substr(mark + 1);
    const auto zeros = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
    };
    // A mark needs at least one zero on each side, so ".00" and "0." are refused. So is
    // "0.00/1000", as the factor must follow a blank.
    if (integer.empty() || !zeros(integer) || !zeros(decimals) ||
        (mark != std::string::npos && decimals.empty())) {
        problem = "unknown number picture \"" + shape + "\" (0, 0.00 or 0,00)";
        return std::nullopt;
    }
    picture.IntegerDigits = integer.size();
    picture.Decimals = decimals.size();
    picture.Mark = mark == std::string::npos ? '.' : shape[mark];
    if (factor.empty()) return picture;
    if (factor[0] != '/' && factor[0] != '*') {
        problem = "unknown number picture \"" + all + "\" (a factor is /N or *N)";
        return std::nullopt;
    }
    picture.Divide = factor[0] == '/';
    factor = TrimmedNumber(factor.substr(1));
    const std::optional<TDecimal> value = ReadUnsigned(factor, false);
    if (!value) {
        problem = "\"" + factor + "\" is not a factor (digits, one . at most)";
        return std::nullopt;
    }
    // When dividing, FormatNumber puts the factor's digits into the denominator, and DivideRounded
    // cannot take a zero there.
    if (value->Digits.empty()) {
        problem = "a factor of 0";
        return std::nullopt;
    }
    picture.Factor = factor;
    return picture;
}

std::optional<std::string> FormatNumber(std::string_view text, const TNumberPicture& picture)
{
    std::string rest = TrimmedNumber(text);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest = TrimmedNumber(rest.substr(1));
    }
    std::optional<TDecimal> value = ReadUnsigned(rest, true);
    if (!value) return std::nullopt;
    // value = Digits / 10^Scale; with the factor f = F / 10^s:
    //   times: Digits * F / 10^(Scale + s)
    //   by:    Digits * 10^s / (F * 10^Scale)
    // and written with Decimals places: the numerator times 10^Decimals.
    TDigits numerator = value->Digits;
    TDigits denominator = PowerOfTen(value->Scale);
    if (!picture.Factor.empty()) {
        // Dereferenced without a test, which counts on a Factor that ParseNumberPicture has
        // accepted.
        const TDecimal factor = *ReadUnsigned(picture.Factor, false);
        if (picture.Divide) {
            numerator = Multiply(numerator, PowerOfTen(factor.Scale));
            denominator = Multiply(factor.Digits, denominator);
        } else {
            numerator = Multiply(numerator, factor.Digits);
            denominator = Multiply(denominator, PowerOfTen(factor.Scale));
        }
    }
    numerator = Multiply(numerator, PowerOfTen(picture.Decimals));
    // scaled counts units of the last decimal place. "1234" with 0.000 /1000 arrives as 1234000 /
    // 1000 and gives 1234, written 1.234. "0.05" with 0.00 gives 5, which is padded to 005 and cut
    // into 0 and 05.
    TDigits scaled = DivideRounded(numerator, denominator);
    // The digits, at least the integer digits and the decimals of the
    // picture.
    if (scaled.size() < picture.Decimals + picture.IntegerDigits)
        scaled.insert(0, picture.Decimals + picture.IntegerDigits - scaled.size(), '0');
    std::string written = scaled.substr(0, scaled.size() - picture.Decimals);
    if (picture.Decimals > 0) written += picture.Mark + scaled.substr(scaled.size() - picture.Decimals);
    // Tested after rounding, so "-0.001" with 0.00 comes out as 0.00.
    const bool zero = scaled.find_first_not_of('0') == std::string::npos;
    if (negative && !zero) written.insert(0, 1, '-');
    return written;
}
