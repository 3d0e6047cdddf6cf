// The code pages on Linux, through the C library's iconv: the Windows code
// page numbers that "Encoding" names, converted by the same tables. There
// is no system ANSI or OEM code page on Linux: the program takes those of
// a Western Windows (1252 and 437), what a device that types on Windows
// sends there.

#include <iconv.h>

#include <cerrno>
#include <string>

#include "keys/code_pages.h"

namespace {

constexpr uint32_t kAnsiCodePage = 1252;
constexpr uint32_t kOemCodePage = 437;

// iconv's name of a Windows code page; most are "CP" and the number.
std::string IconvName(uint32_t codePage)
{
    switch (codePage) {
    case kUtf8CodePage: return "UTF-8";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 54936: return "GB18030";
    case 51932:
    case 20932: return "EUC-JP";
    case 51949: return "EUC-KR";
    default: break;
    }
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// The code pages whose characters are one or two bytes (Windows' DBCS).
bool DoubleByte(uint32_t codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361 ||
           codePage == 20932 || codePage == 51932 || codePage == 51949;
}

class TIconv {
public:
    explicit TIconv(uint32_t codePage) : cd_(iconv_open("UTF-16LE", IconvName(codePage).c_str())) {}
    ~TIconv()
    {
        if (Usable()) iconv_close(cd_);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input as UTF-16; errno EINVAL when it ends inside a
    // character, EILSEQ for a byte sequence the code page does not have.
    bool Convert(std::string_view bytes, std::u16string& out)
    {
        std::string input(bytes);
        std::string output(input.size() * 4 + 8, '\0');
        char* in = input.data();
        size_t inLeft = input.size();
        char* o = output.data();
        size_t outLeft = output.size();
        if (iconv(cd_, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) return false;
        if (iconv(cd_, nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1)) return false;
        const size_t produced = output.size() - outLeft;
        for (size_t i = 0; i + 1 < produced; i += 2)
            out.push_back(static_cast<char16_t>(static_cast<uint8_t>(output[i]) |
                                                (static_cast<uint8_t>(output[i + 1]) << 8)));
        return true;
    }

private:
    iconv_t cd_;
};

class LinuxCodePages final : public TCodePages {
public:
    uint32_t GetACP() override { return kAnsiCodePage; }
    uint32_t GetOEMCP() override { return kOemCodePage; }
    uint32_t MaxCharSize(uint32_t codePage) override
    {
        if (!TIconv(codePage).Usable()) return 0;
        if (codePage == kUtf8CodePage || codePage == 54936) return 4;
        return DoubleByte(codePage) ? 2 : 1;
    }
    bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte) override
    {
        if (!DoubleByte(codePage) || byte < 0x80) return false;
        // A lead byte alone is a character cut short.
        TIconv converter(codePage);
        std::u16string out;
        const char c = static_cast<char>(byte);
        return converter.Usable() && !converter.Convert(std::string_view(&c, 1), out) && errno == EINVAL;
    }
    bool MultiByteToWideChar(uint32_t codePage, std::string_view bytes, std::u16string& out) override
    {
        TIconv converter(codePage);
        if (!converter.Usable()) return false;
        std::u16string converted;
        if (!converter.Convert(bytes, converted)) return false;
        out += converted;
        return true;
    }
};

} // namespace

TCodePages* DefaultCodePages()
{
    static LinuxCodePages pages;
    return &pages;
}
