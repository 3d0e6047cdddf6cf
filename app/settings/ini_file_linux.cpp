/*
 * Reads the whole file into memory, then lets inih parse it from there through two callbacks that
 * share one TParse. inih asks NextLine for line after line and hands the settings it finds to
 * OnEntry, which files them under their section in the document. NextLine gives one line a call,
 * so its count is also the line number of the entry that follows. Problems are collected in the
 * document, so a partly bad file still yields its good entries.
 */
#include "app/settings/ini_file_linux.h"

#include <ini.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The state that both callbacks get as their user pointer. Document is not owned and must outlive
// the parse.
struct TParse {
    TIniDocument* Document;
    // The file's text and where inih's next line starts.
    std::string Text;
    size_t At = 0;
    int Line = 0;
    // The lines given to inih as empty instead of their too long text.
    std::vector<int> TooLong;
};

// inih's line reader: one line of the text (with its line break) into str,
// which holds num - 1 characters. A longer line goes as an empty one and
// is told.
char* NextLine(char* str, int num, void* stream)
{
    auto* parse = static_cast<TParse*>(stream);
    if (parse->At >= parse->Text.size()) return nullptr;
    size_t end = parse->Text.find('\n', parse->At);
    end = end == std::string::npos ? parse->Text.size() : end + 1;
    ++parse->Line;
    const size_t length = end - parse->At;
    // num counts the closing zero: with num 200, a line of 199 characters, its line break
    // included, fits and one of 200 does not. Handing over an empty line keeps inih's count in
    // step with Line.
    if (num <= 1 || length > static_cast<size_t>(num - 1)) {
        parse->TooLong.push_back(parse->Line);
        if (num > 1) {
            str[0] = '\n';
            str[1] = '\0';
        } else if (num == 1) {
            str[0] = '\0';
        }
    } else {
        std::memcpy(str, parse->Text.data() + parse->At, length);
        str[length] = '\0';
    }
    parse->At = end;
    return str;
}

int OnEntry(void* user, const char* section, const char* name, const char* value)
{
    auto* parse = static_cast<TParse*>(user);
    TIniDocument& document = *parse->Document;
    if (document.Sections.empty() || document.Sections.back().Name != section) {
        // A section seen before goes on where it was.
        TIniSection* found = nullptr;
        for (TIniSection& s : document.Sections)
            if (s.Name == section) found = &s;
        if (!found) {
            document.Sections.push_back(TIniSection{section, {}});
            found = &document.Sections.back();
        }
        // Entries are appended to the last section, so a section that is resumed is moved to the
        // end. found points into the vector and must not be used after the erase.
        if (found != &document.Sections.back()) {
            TIniSection moved = std::move(*found);
            document.Sections.erase(document.Sections.begin() + (found - document.Sections.data()));
            document.Sections.push_back(std::move(moved));
        }
    }
    document.Sections.back().Entries.push_back(TIniEntry{name, value ? value : "", parse->Line});
    // inih takes 0 as an error on this line.
    return 1;
}

} // namespace

std::optional<TIniDocument> ReadIniFile(const std::string& path)
{
    TIniDocument document;
    document.Path = path;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (errno == ENOENT) return std::nullopt;
        document.Problems.push_back(path + " cannot be read: " + std::strerror(errno));
        return document;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        document.Problems.push_back(path + " cannot be read");
        return document;
    }
    TParse parse{&document, std::move(text), 0, 0, {}};
    const int result = ini_parse_stream(NextLine, &parse, OnEntry, &parse);
    for (const int line : parse.TooLong)
        document.Problems.push_back(path + " line " + std::to_string(line) + ": the line is too long");
    // inih returns the number of the first line it could not parse, so at most one such line is
    // told here, and not again if it was told as too long.
    if (result > 0) {
        bool told = false;
        for (const int line : parse.TooLong) told = told || line == result;
        if (!told)
            document.Problems.push_back(path + " line " + std::to_string(result) +
                                        ": not a setting (NAME = VALUE) nor a section ([profile NAME])");
    } else if (result < 0) {
        document.Problems.push_back(path + " cannot be read");
    }
    return document;
}
