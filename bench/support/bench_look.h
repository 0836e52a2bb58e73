// The look of an offscreen benchmark window: right to left, the app's typeface, motion at once and
// the light or dark theme applied as the app applies it (colours, palette and style sheet).
#pragma once

#include <QApplication>
#include <QFont>

#include "app/core/design/app_fonts.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/platform/platform_appearance.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_controller.h"

namespace brivel::bench {

class BenchLook {
 public:
  explicit BenchLook(bool light) : themes_(nullptr, desktop_) {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setFont(QFont(loadAppFonts(), 11));
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    auto applying = themes_.setMode(light ? ThemeMode::Light : ThemeMode::Dark);
    while (!applying.isReady()) QApplication::processEvents();
    const AppTheme look = AppTheme::build(light);
    QApplication::setPalette(look.palette);
    qApp->setStyleSheet(look.styleSheet);
  }

 private:
  class FixedDesktop final : public PlatformAppearance {
   public:
    bool isLight() override { return false; }
    bool animationsDisabled() override { return false; }
  };
  FixedDesktop desktop_;
  ThemeController themes_;
};

}  // namespace brivel::bench
