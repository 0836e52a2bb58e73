/*
 * Serves the shared accent list and picks from it by text; reordering the list changes the tints
 * that texts get.
 */
#include "app/core/theme/app_colors.h"

namespace brivel {

const QList<AdaptiveColor>& AppColors::tintPalette() {
  static const QList<AdaptiveColor> palette{brand, orange, success, violet, info, warning, pink};
  return palette;
}

AdaptiveColor AppColors::tintFor(const QString& text) {
  quint64 sum = 0;
  // "ab" sums to 97 + 98 = 195, and 195 % 7 = 6 picks pink; empty text picks brand.
  for (const QChar unit : text) sum += unit.unicode();
  const auto& palette = tintPalette();
  return palette.at(int(sum % quint64(palette.size())));
}

}  // namespace brivel
