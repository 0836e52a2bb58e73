// The media stack is a module of its own, opened with the first call: a session made through it
// reaches the application's connections (each side carries its own copy of the session's
// meta-object), and a missing module gives no session rather than a crash.
#include "app/features/consultation/data/call_media_module.h"
#include "app/features/consultation/data/call_media_session.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QTest>

#include <memory>

// GLib keeps one buffer of its own for the life of the process once GStreamer's threads ran, and
// libpulse one context of the device monitor's PulseAudio provider.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libpulse.so\n"; }

namespace brivel {
namespace {

TEST(CallMediaModule, MakesSessionsWhoseSignalsReachTheApplicationAndNoneWhenTheModuleIsMissing) {
  qputenv("BRIVEL_CALL_TEST_SOURCES", "1");
  const auto factory = callMediaModuleFactory(QStringLiteral(BRIVEL_CALL_MEDIA_MODULE));
  std::unique_ptr<CallMediaSession> session(factory());
  ASSERT_NE(session, nullptr);
  EXPECT_STREQ(session->metaObject()->className(), "brivel::GstCallMediaSession");
  EXPECT_FALSE(session->hasPeer());

  int frames = 0;
  QObject::connect(session.get(), &CallMediaSession::localFrame, [&frames](const QImage& frame) {
    if (!frame.isNull()) ++frames;
  });
  QCoro::waitFor(session->openMedia(true));
  EXPECT_TRUE(session->hasVideoTrack());
  EXPECT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 10000)) << "no preview frame from the module";
  session->stopMedia();
  session.reset();
  qunsetenv("BRIVEL_CALL_TEST_SOURCES");

  EXPECT_EQ(callMediaModuleFactory(QStringLiteral("/nonexistent/brivel_call_media"))(), nullptr);
}

}  // namespace
}  // namespace brivel
