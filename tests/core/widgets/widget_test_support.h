// Ground for the kit's widget tests: instant animations, a right-to-left window, the dark or
// light appearance set through a controller of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/platform_appearance.h"
#include "app/core/theme/theme_controller.h"
#include "tests/support/task_runner.h"

namespace brivel::test {

class FixedDesktop final : public PlatformAppearance {
 public:
  bool isLight() override { return false; }
  bool animationsDisabled() override { return false; }
};

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    setLight(false);
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(480, 320);
  }
  void TearDown() override {
    setLight(false);
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  void setLight(bool light) { runTask(theme_.setMode(light ? ThemeMode::Light : ThemeMode::Dark)); }

  // Puts `widget` into the shown window at its size hint (or `size`) and returns it.
  template <typename W>
  W* show(W* widget, QSize size = {}) {
    widget->setParent(&window_);
    widget->resize(size.isValid() ? size : widget->sizeHint().expandedTo(QSize(1, 1)));
    widget->move(8, 8);
    window_.show();
    widget->show();
    QApplication::processEvents();
    return widget;
  }

  static QColor pixel(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

  FixedDesktop desktop_;
  ThemeController theme_{nullptr, desktop_};
  QWidget window_;
};

}  // namespace brivel::test
