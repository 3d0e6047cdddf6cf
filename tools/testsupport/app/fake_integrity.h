#pragma once
// The system's integrity levels as a test sets them: the foreground window,
// this process's level and each window's level (a window not set, or set to
// nullopt, has no known level).

#include <cstdint>
#include <map>
#include <optional>

#include "app/delivery/elevated_target.h"

class FakeIntegrity final : public TWindowIntegrity {
public:
    void* ForegroundWindow() override { return foreground; }
    std::optional<uint32_t> OwnIntegrityLevel() override
    {
        ++ownQueries;
        return own;
    }
    std::optional<uint32_t> WindowIntegrityLevel(void* window) override
    {
        const auto it = levels.find(window);
        if (it == levels.end()) return std::nullopt;
        return it->second;
    }
    void* foreground = nullptr;
    std::optional<uint32_t> own = kMedium;
    std::map<void*, std::optional<uint32_t>> levels;
    int ownQueries = 0;

    static constexpr uint32_t kLow = 0x1000, kMedium = 0x2000, kHigh = 0x3000, kSystem = 0x4000;
};
