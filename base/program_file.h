#pragma once
// The full path of the running program's own file, as the ANSI calls give
// it (empty when it cannot be had).

#include <string>

std::string ProgramFileName();
