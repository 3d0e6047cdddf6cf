#pragma once
// Test doubles for the packet detection tests: the medium, the recording log
// and receiver are shared with the other tests, in tools/testsupport.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "tools/testsupport/fake_medium.h"
#include "tools/testsupport/recording_log.h"
#include "tools/testsupport/recording_receiver.h"

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}
