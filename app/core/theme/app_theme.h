// The two appearances as Qt sees them: a palette and one application style sheet, both generated
// from the colour pairs and the design tokens for one brightness.
#pragma once

#include <QPalette>
#include <QString>

namespace brivel {

struct AppTheme {
  QPalette palette;
  QString styleSheet;

  static AppTheme build(bool light);
  static AppTheme light() { return build(true); }
  static AppTheme dark() { return build(false); }
};

// Blends the colour a state layer gives on top of a surface (hover 4 %, highlight 5 %, focus 18 %).
struct AppStateOpacity {
  static constexpr qreal hover = 0.04;
  static constexpr qreal highlight = 0.05;
  static constexpr qreal focus = 0.18;
  static constexpr qreal selection = 0.28;
};

}  // namespace brivel
