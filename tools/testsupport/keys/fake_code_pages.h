#pragma once
// Code pages for tests: 1252 (the ANSI one unless set) and 850 (the OEM one
// unless set) with their full tables, a part of 932 (Shift-JIS: its lead
// bytes, ASCII, the half-width katakana and a few two-byte characters; any
// other pair is refused, as an unassigned one is), UTF-8 (any well-formed
// sequence), and 54936 and 50220 as installed code pages of shapes that
// the decoder does not cut. Every conversion asked for is recorded.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "keys/code_pages.h"

class TFakeCodePages final : public TCodePages {
public:
    uint32_t GetACP() override { return acp_; }
    uint32_t GetOEMCP() override { return oemcp_; }
    // Every language types in the system's ANSI code page here.
    uint32_t LanguageAnsiCodePage(uint16_t) override { return acp_; }
    uint32_t MaxCharSize(uint32_t codePage) override;
    bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte) override;
    bool MultiByteToWideChar(uint32_t codePage, std::string_view bytes, std::u16string& out) override;

    void SetACP(uint32_t codePage) { acp_ = codePage; }
    void SetOEMCP(uint32_t codePage) { oemcp_ = codePage; }
    // Makes the system refuse this byte sequence in every code page, as
    // a system whose tables lack a character would.
    void Refuse(std::string bytes) { refused_.insert(std::move(bytes)); }
    // Converts without recording (for long runs).
    void SetRecording(bool on) { recording_ = on; }

    // The byte sequences asked about, in order.
    const std::vector<std::string>& Conversions() const { return conversions_; }

private:
    uint32_t acp_ = 1252;
    uint32_t oemcp_ = 850;
    bool recording_ = true;
    std::set<std::string> refused_;
    std::vector<std::string> conversions_;
};
