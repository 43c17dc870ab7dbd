// A small seeded generator whose output is the same on every platform and library,
// so a seed always gives the same sample image.
#pragma once

#include <cstdint>

namespace romgen {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    // SplitMix64.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, bound); bound > 0. The modulo bias is far too small to matter for samples.
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

    // Uniform in [low, high].
    std::uint64_t between(std::uint64_t low, std::uint64_t high) { return low + below(high - low + 1); }

    // True with probability percent / 100.
    bool chance(unsigned percent) { return below(100) < percent; }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

// Mixes a seed with a stream number, so each resource gets contents of its own.
inline std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t stream) {
    SeededRandom r(seed ^ (stream * 0xD1B54A32D192ED03ull));
    return r.next();
}

}  // namespace romgen
