/*
 * Steps one shared 32-bit state per call; reseeding simply overwrites that state.
 */
#include "canvas/random.h"

namespace rng {
namespace {
std::uint32_t state = 1;
}

int rand()
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 32767u);
}

void srand(std::uint32_t seed)
{
    state = seed;
}

} // namespace rng
