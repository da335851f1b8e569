// A small seeded generator (splitmix64) for tests and benchmarks: the same sequence on every
// platform, unlike the standard library's distributions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zaririrovi::testsupport {

class TestRandom {
  public:
    explicit TestRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

    std::vector<std::uint8_t> bytes(std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (auto& b : out) b = byte();
        return out;
    }

  private:
    std::uint64_t state_;
};

}  // namespace zaririrovi::testsupport
