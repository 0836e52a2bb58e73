// Corner radii. The five named sizes share one value; they stay separate so callers state intent.
#pragma once

namespace brivel {

struct AppRadius {
  static constexpr int xs = 10;
  static constexpr int sm = 10;
  static constexpr int md = 10;
  static constexpr int lg = 10;
  static constexpr int xl = 10;
  static constexpr int full = 999;  // a pill or a circle

  // For a square element of `size` px: 10 above 32 (or for NaN), else 8.
  static constexpr int fit(double size) { return size <= 32 ? 8 : 10; }
};

// Spacing steps of the layouts.
struct AppSpacing {
  static constexpr int xxs = 2;
  static constexpr int xs = 4;
  static constexpr int sm = 8;
  static constexpr int md = 12;
  static constexpr int lg = 16;
  static constexpr int xl = 24;
  static constexpr int xxl = 32;
};

}  // namespace brivel
