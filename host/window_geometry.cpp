/*
 * Scales each value of a logical rectangle by one factor taken from the monitor's DPI.
 */
#include "host/window_geometry.h"

#include "host/host_constants.h"

namespace brivel {

WindowRect scaledWindowRect(WindowRect logical, int dpi) {
  // Divided in double, so 120 DPI gives 1.25 and 1280 becomes 1600.
  const double scale = static_cast<double>(dpi) / kReferenceDpi;
  const auto scaled = [scale](int v) { return static_cast<int>(v * scale); };
  return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

WindowRect mainWindowRect(int dpi) {
  return scaledWindowRect({kHostWindowX, kHostWindowY, kHostWindowWidth, kHostWindowHeight}, dpi);
}

}  // namespace brivel
