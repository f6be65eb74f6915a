// A small, portable random generator for generated test inputs, so that a
// seed gives the same input everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vo::tools {

class Dice {
  public:
    explicit Dice(std::uint64_t Seed) : State(Seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return static_cast<std::uint32_t>(State >> 16);
    }
    std::size_t Below(std::size_t Bound) { return Bound == 0 ? 0 : Next() % Bound; }
    bool OneIn(std::size_t N) { return Below(N) == 0; }

  private:
    std::uint64_t State;
};

} // namespace vo::tools
