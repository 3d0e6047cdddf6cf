#include "keys/tests/key_test_support.h"

#include <cstdio>

#include "keys/fake_code_pages.h"
#include "keys/text_decoder.h"

std::u16string Ansi(std::string_view bytes)
{
    TFakeCodePages pages;
    pages.SetRecording(false);
    return AnsiText(pages, bytes);
}

std::string Describe(const TKeyRecord& e)
{
    char buf[48];
    if (e.Kind == TKeyRecord::Key)
        std::snprintf(buf, sizeof buf, "key(%02X,%02X,%X)", e.Vk, e.Scan, e.Flags);
    else if (e.Kind == TKeyRecord::Pause)
        std::snprintf(buf, sizeof buf, "pause(%u)", static_cast<unsigned>(e.Milliseconds));
    else
        std::snprintf(buf, sizeof buf, "char(%04X,%X)", e.Char, e.Flags);
    return buf;
}

std::string Describe(const Events& events)
{
    std::string s;
    for (const TKeyRecord& e : events) s += Describe(e) + " ";
    return s;
}
