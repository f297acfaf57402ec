#pragma once
// Code points below U+10000 that Unicode 16.0 leaves unassigned (generated table).
#include <cstdint>

namespace omr::json {

bool IsUnassignedBmp(uint32_t cp);

}  // namespace omr::json
