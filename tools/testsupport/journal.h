#pragma once
// What the test doubles saw, in the order it happened, shared by the doubles
// of one test so that a test can pin the order across them.

#include <string>
#include <vector>

using TJournal = std::vector<std::string>;
