// Ground for tests of overlays: a shown window served by the real overlay host, instant
// animations, and taps on the kit's buttons. Header only: its users link the kit themselves.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_button.h"

namespace brivel::test {

// A click on a kit button (its press surface takes the mouse).
inline void tap(AppButton* button) {
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button->findChild<Pressable*>(), Qt::LeftButton);
}

class OverlayWindowTest : public ::testing::Test {
 public:
  // A right-to-left 720×800 window unless a fixture asks for another.
  explicit OverlayWindowTest(QSize size = {720, 800}, bool rightToLeft = true) : size_(size), rightToLeft_(rightToLeft) {}

  void SetUp() override {
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    window_ = std::make_unique<QWidget>();
    if (rightToLeft_) window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(size_);
    host_ = new WindowOverlayHost(window_.get());
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    window_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  // In the top layer (ended ones linger until their deferred deletion).
  template <typename T>
  T* top() const {
    QWidget* layer = host_->topLayer();
    return layer != nullptr ? layer->findChild<T*>() : nullptr;
  }

  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;

 private:
  QSize size_;
  bool rightToLeft_;
};

}  // namespace brivel::test
