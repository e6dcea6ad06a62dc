#pragma once
// The start-up generator: x = x * 69069 + 1 (mod 2^32), each draw yields x / 2^32 in [0, 1).
#include <cstdint>

class TMyRandom {
public:
    explicit TMyRandom(uint32_t seed = 0) : x_(seed) {}
    void Seed(uint32_t seed) { x_ = seed; }
    double Next() {
        x_ = x_ * 69069u + 1u;
        return static_cast<double>(x_) / 4294967296.0;
    }
    // An integer in [0, n): the draw scaled and cut toward zero.
    int NextInt(int n) { return static_cast<int>(Next() * n); }
    uint32_t State() const { return x_; }

private:
    uint32_t x_;
};
