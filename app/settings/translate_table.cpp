/*
 * Builds the table of translated bytes from the setting's lines, which KeysFor then looks up by
 * byte value. Each line passes its checks before anything is stored, and the first bad line ends
 * the reading without a table.
 */
#include "app/settings/translate_table.h"

#include "components/core/sysutils.h"
#include "keys/sendkeys.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<TTranslateTable> TTranslateTable::Parse(const std::vector<std::string>& lines,
                                                      std::string& problem)
{
    TTranslateTable table;
    // The line, counted from 1, that gave each byte, kept for the message about a duplicate.
    std::array<size_t, 256> lineOf{};
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = "line " + std::to_string(i + 1) + ": ";
        size_t at = 0;
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size()) continue;
        // The first = ends the byte and later ones belong to the keys: "3D==" splits into 3D and
        // "=".
        const size_t equals = line.find('=', at);
        if (equals == std::string::npos) {
            problem = where + "HH=KEYSTRING expected, not " + line;
            return std::nullopt;
        }
        // Blanks are dropped around the byte only: " 1D = x" gives 1D and the keys " x".
        size_t end = equals;
        while (end > at && IsBlank(line[end - 1])) --end;
        const std::string hex = line.substr(at, end - at);
        if (hex.size() != 2 || HexDigit(hex[0]) < 0 || HexDigit(hex[1]) < 0) {
            problem = where + (hex.empty() ? std::string("a byte is missing before =")
                                           : hex + " is not a hexadecimal byte (two digits, 00 to FF)");
            return std::nullopt;
        }
        // The checks above keep this within 0 to 255: 1D is 1 * 16 + 13 = 29.
        const auto byte = static_cast<uint8_t>(HexDigit(hex[0]) * 16 + HexDigit(hex[1]));
        // has_ marks a byte as taken, since an empty key string is an entry too.
        if (table.has_[byte]) {
            problem =
                where + HexByte(byte) + " is translated already on line " + std::to_string(lineOf[byte]);
            return std::nullopt;
        }
        const std::string keys = line.substr(equals + 1);
        if (const std::optional<std::string> bad = KeyStringProblem(std::string_view(keys))) {
            problem = where + *bad;
            return std::nullopt;
        }
        table.has_[byte] = true;
        table.keys_[byte] = keys;
        lineOf[byte] = i + 1;
        ++table.count_;
    }
    return table;
}
