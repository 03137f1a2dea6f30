// The per-thread generator: state * 214013 + 2531011, result (state >> 16) &
// 0x7FFF. Each thread starts at 1 and is never reseeded.
#pragma once

#include <cstdint>

int NextRandom();
