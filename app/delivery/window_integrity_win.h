#pragma once
// The system's answers for the elevated-target check (Windows only).

#include <memory>

#include "app/delivery/elevated_target.h"

std::unique_ptr<TWindowIntegrity> MakeWindowsIntegrity();
