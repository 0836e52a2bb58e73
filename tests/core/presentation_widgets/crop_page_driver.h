// A window with its overlay host, in which tests open crop pages and wait for them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/presentation/window_overlay_host.h"

namespace brivel::test {

class CropPageDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(900, 700);
    window_.show();
    host_ = new WindowOverlayHost(&window_);
  }
  void TearDown() override { MotionClock::instance().setMode(MotionClock::Mode::Live); }

  // The next crop page to open (not the one seen last), or null after a while.
  AppImageCropPage* waitForPage() {
    AppImageCropPage* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (auto* page : window_.findChildren<AppImageCropPage*>()) {
            if (page != seen_ && page->isVisible()) found = page;
          }
          return found != nullptr;
        },
        5000);
    seen_ = found;
    page_ = found;
    return found;
  }

  // Waits for the decoder; true when the picture was decoded.
  static bool waitForDecode(AppImageCropPage* page) {
    (void)QTest::qWaitFor([page] { return !page->isDecoding(); }, 10000);
    return page->isDecoded();
  }

  static void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    auto* press = widget->findChild<Pressable*>();
    QTest::mouseClick(press != nullptr ? static_cast<QWidget*>(press) : widget, Qt::LeftButton);
  }

  QWidget window_;
  WindowOverlayHost* host_ = nullptr;
  QPointer<AppImageCropPage> seen_;
  QPointer<AppImageCropPage> page_;
};

}  // namespace brivel::test
