// A colour made of a dark and a light value. It resolves against the one process-wide brightness
// flag (ThemeController::isLight) at the moment it is used, so a component that reads its
// colours while painting follows a theme flip without being rebuilt.
#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

#include <cstddef>

namespace brivel {

class AdaptiveColor {
 public:
  constexpr AdaptiveColor(QRgb dark, QRgb light) : dark_(dark), light_(light) {}
  // The same colour in both appearances.
  static constexpr AdaptiveColor fixed(QRgb both) { return {both, both}; }

  QColor dark() const { return QColor::fromRgba(dark_); }
  QColor light() const { return QColor::fromRgba(light_); }
  QRgb darkRgba() const { return dark_; }
  QRgb lightRgba() const { return light_; }

  // The plain colour for the current flag.
  QColor resolved() const;
  operator QColor() const { return resolved(); }  // NOLINT: usable wherever a colour is expected

  // Queries on the resolved colour.
  QRgb value() const;
  int alpha() const { return resolved().alpha(); }
  qreal opacity() const { return resolved().alphaF(); }
  int red() const { return resolved().red(); }
  int green() const { return resolved().green(); }
  int blue() const { return resolved().blue(); }
  // WCAG relative luminance of the resolved colour, 0 (black) to 1 (white).
  qreal luminance() const;

  // Derivations keep both values, so a tint made once still follows a flip.
  AdaptiveColor withAlpha(int alpha) const;
  AdaptiveColor withOpacity(qreal opacity) const;

  // "AdaptiveColor(#aarrggbb)" of the resolved colour.
  QString toString() const;

  friend constexpr bool operator==(const AdaptiveColor& a, const AdaptiveColor& b) {
    return a.dark_ == b.dark_ && a.light_ == b.light_;
  }

 private:
  QRgb dark_;
  QRgb light_;
};

size_t qHash(const AdaptiveColor& color, size_t seed = 0) noexcept;

}  // namespace brivel
