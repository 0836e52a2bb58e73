// Test main of every test program: offscreen unless the caller chose a platform, right to left
// like the application, and a QApplication so widgets, sockets and timers all work.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  return RUN_ALL_TESTS();
}
