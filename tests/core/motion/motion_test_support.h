// Puts the process's motion clock into a mode for one test and back to live afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/platform_appearance.h"

namespace brivel::test {

class FakeMotionDesktop final : public PlatformAppearance {
 public:
  bool isLight() override { return true; }
  bool animationsDisabled() override { return disabled; }
  void setDisabled(bool value) {
    disabled = value;
    // Sent after the value is stored, so a listener that asks animationsDisabled() at once gets
    // the new answer.
    Q_EMIT animationsDisabledChanged();
  }
  bool disabled = false;
};

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock().setPlatform(&desktop);
    // In this mode time stands still between calls of advance().
    clock().setMode(MotionClock::Mode::Manual);
  }
  // The clock outlives the test but the desktop is a member of the fixture, so the clock must let
  // go of it before it is destroyed.
  void TearDown() override {
    clock().setMode(MotionClock::Mode::Live);
    clock().setPlatform(nullptr);
  }
  static MotionClock& clock() { return MotionClock::instance(); }
  static void advance(int ms) { clock().advance(std::chrono::milliseconds(ms)); }

  FakeMotionDesktop desktop;
};

}  // namespace brivel::test
