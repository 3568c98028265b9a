#pragma once
// The demo's pseudo-random generator, with the contract of the C library's rand()/srand():
// values 0..32767, state 1 until reseeded. It is our own linear congruential generator, so
// every picture is the same on every platform:
//   x = x * 214013 + 2531011 (mod 2^32), value = (x >> 16) & 32767.
// Each demo value owns one; the effects that draw from it are handed it by their owner.

#include <cstdint>

class Random {
public:
    // Next value, 0..32767.
    int rand()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 32767u);
    }
    // Restarts the sequence from seed (srand(1) restores the initial state).
    void srand(std::uint32_t seed) { state = seed; }

private:
    std::uint32_t state = 1;
};
