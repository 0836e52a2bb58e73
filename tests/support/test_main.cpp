// Test main of every test program: offscreen unless the caller chose a platform, right to left
// like the application, and a QApplication so widgets, sockets and timers all work.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A test never waits on the outside network: a page that talks to the default API, file or
  // web-app host (the map's address look-ups), in a test that did not point it at the stand-in,
  // is refused at once instead of asking DNS for an outside name.
  for (const char* host : {"BRIVEL_API_BASE_URL", "BRIVEL_FILE_BASE_URL", "BRIVEL_WEBAPP_BASE_URL"})
    if (qEnvironmentVariableIsEmpty(host)) qputenv(host, "http://127.0.0.1:9");
  // A call whose back end offers no ICE server asks no public STUN server.
  if (qEnvironmentVariableIsEmpty("BRIVEL_CALL_FALLBACK_STUN_URL")) qputenv("BRIVEL_CALL_FALLBACK_STUN_URL", "stun:127.0.0.1:9");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  return RUN_ALL_TESTS();
}
