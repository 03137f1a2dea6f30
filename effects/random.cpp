/*
 * Steps the calling thread's state modulo 2^32; the first result is 41.
 */
#include "effects/random.h"

namespace {
thread_local uint32_t randomState = 1;
}

int NextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}
