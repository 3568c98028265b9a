#pragma once
// The one process-wide pseudo-random generator, with the contract of the C library's
// rand()/srand(): values 0..32767, state 1 until reseeded. It is our own linear
// congruential generator, so every picture is the same on every platform:
//   x = x * 214013 + 2531011 (mod 2^32), value = (x >> 16) & 32767.

#include <cstdint>

namespace rng {

// Next value, 0..32767.
int rand();
// Restarts the sequence from seed (srand(1) restores the initial state).
void srand(std::uint32_t seed);

} // namespace rng
