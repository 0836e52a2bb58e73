/*
 * Picks the dark or light half of a pair by the theme flag on each call and computes from that
 * half. The derivations work on both halves without asking the flag.
 */
#include "app/core/theme/adaptive_color.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

#include "app/core/theme/theme_controller.h"

namespace brivel {

namespace {

// Undoes the sRGB curve for one channel: 0 to 10 take the straight part, 11 to 255 the power part.
qreal linear(int channel) {
  const qreal c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QRgb scaledAlpha(QRgb rgba, qreal factor) {
  return qRgba(qRed(rgba), qGreen(rgba), qBlue(rgba), std::clamp(int(std::lround(qAlpha(rgba) * factor)), 0, 255));
}

}  // namespace

QColor AdaptiveColor::resolved() const { return QColor::fromRgba(value()); }

QRgb AdaptiveColor::value() const { return ThemeController::isLight() ? light_ : dark_; }

qreal AdaptiveColor::luminance() const {
  const QRgb c = value();
  return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

AdaptiveColor AdaptiveColor::withAlpha(int alpha) const {
  const int a = std::clamp(alpha, 0, 255);
  return {qRgba(qRed(dark_), qGreen(dark_), qBlue(dark_), a), qRgba(qRed(light_), qGreen(light_), qBlue(light_), a)};
}

AdaptiveColor AdaptiveColor::withOpacity(qreal opacity) const {
  const qreal o = std::clamp(opacity, 0.0, 1.0);
  // Scaling starts from 255, so the opacity replaces any earlier alpha instead of multiplying it:
  // 0.5 gives 127.5, rounded to 128.
  return {scaledAlpha(qRgba(qRed(dark_), qGreen(dark_), qBlue(dark_), 255), o),
          scaledAlpha(qRgba(qRed(light_), qGreen(light_), qBlue(light_), 255), o)};
}

QString AdaptiveColor::toString() const {
  return QStringLiteral("AdaptiveColor(%1)").arg(resolved().name(QColor::HexArgb));
}

// Hashes both halves, as operator== compares them, so a theme flip does not change a key's hash.
size_t qHash(const AdaptiveColor& color, size_t seed) noexcept {
  return qHashMulti(seed, color.darkRgba(), color.lightRgba());
}

}  // namespace brivel
