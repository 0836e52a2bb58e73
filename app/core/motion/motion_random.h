// A small deterministic generator for the painted figures that must look the same on every
// paint (sparkles, stars): the same seed gives the same numbers on every run and platform.
#pragma once

#include <cstdint>

namespace brivel {

class MotionRandom {
 public:
  explicit MotionRandom(std::uint64_t seed) : state_(seed) {}

  // A fraction in [0, 1).
  double nextDouble() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  // An integer in [0, bound).
  int nextInt(int bound) { return bound <= 0 ? 0 : int(next() % std::uint64_t(bound)); }

 private:
  // splitmix64
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  std::uint64_t state_;
};

}  // namespace brivel
