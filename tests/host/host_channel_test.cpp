// The application's HostChannel against the host's HostMessenger, joined by the C boundary as
// the host program joins them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <thread>

#include "app/core/platform/host_channel.h"
#include "channel/channel_names.h"
#include "host/host_messenger.h"
#include "host/notification_audio_channel.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

// Reports failure before play() returns, so a playback call is answered with the sound_unavailable
// error expected below.
class FailingPlayer : public NotificationSoundPlayer {
 public:
  void play(const std::string&, std::function<void(bool)> started) override { started(false); }
  void stopAndClose() override {}
};

class HostChannelTest : public ::testing::Test {
 protected:
  HostChannelTest() {
    api_.abiVersion = BRIVEL_HOST_API_VERSION;
    api_.hostContext = &messenger_;
    // A plain function pointer carries no object, so the messenger travels beside it as
    // hostContext and comes back as the first argument.
    api_.sendMessage = &HostMessenger::sendMessage;
    messenger_.channels().setHandler(kNotificationAudioChannel, [this](const MethodCall& call, auto result) {
      HandleNotificationAudioCall(player_, "/nowhere/notif.mp3", call, std::move(result));
    });
  }

  // Builds a new HostChannel for each call over the same api_, and runs the task to its end before
  // returning.
  MethodResult invoke(const QString& channel, const QString& method, ChannelValue args = {}) {
    return test::runTask(HostChannel(api_).invokeMethod(channel, method, std::move(args)));
  }

  HostMessenger messenger_;
  FailingPlayer player_;
  BrivelHostApi api_{};
};

// The names used are ones the fixture's host does handle, so the answer can only come from the
// missing host.
TEST_F(HostChannelTest, WithoutAHostEveryCallIsNotImplemented) {
  const HostChannel channel;
  EXPECT_FALSE(channel.hasHost());
  EXPECT_TRUE(test::runTask(channel.invokeMethod(QString::fromLatin1(kNotificationAudioChannel),
                                                 QString::fromLatin1(kPlayNotifSoundMethod)))
                  .isNotImplemented());
}

TEST_F(HostChannelTest, HostAnswersReachTheApplicationUnchanged) {
  messenger_.channels().setHandler("echo", [](const MethodCall& call, auto result) {
    result->success(ChannelMap{{"method", call.method}, {"args", call.arguments}});
  });
  const QString notification = QString::fromLatin1(kNotificationAudioChannel);

  // Text outside ASCII in the method and the arguments, and a number beside a text in one list,
  // must come back equal in value and type.
  EXPECT_EQ(invoke(QStringLiteral("echo"), QStringLiteral("نام"), ChannelList{1, "۲"}),
            MethodResult::success(ChannelMap{{"method", "نام"}, {"args", ChannelList{1, "۲"}}}));
  EXPECT_EQ(invoke(notification, QStringLiteral("playNotifSound")),
            MethodResult::error("sound_unavailable", "Custom notification sound could not be played."));
  // Method names are case-sensitive: the channel has a handler, but the first letter differs. The
  // next call fails one step earlier, on a channel without a handler.
  EXPECT_TRUE(invoke(notification, QStringLiteral("PlayNotifSound")).isNotImplemented());
  EXPECT_TRUE(invoke(QStringLiteral("pet.brivel.provider/unknown"), QStringLiteral("x")).isNotImplemented());
}

TEST_F(HostChannelTest, AnswerFromAWorkerThreadResumesTheCallerOnTheUiThread) {
  std::thread worker;
  messenger_.channels().setHandler("slow", [&](const MethodCall&, std::shared_ptr<MethodResponder> result) {
    // The responder moves into the thread, so the handler returns with the call still unanswered.
    worker = std::thread([result = std::move(result)] { result->success(7); });
  });
  QThread* resumedOn = nullptr;
  // The coroutine reads its captures from this lambda object, so the lambda is named to keep it
  // alive until the task has finished.
  const auto caller = [&]() -> QCoro::Task<MethodResult> {
    auto result = co_await HostChannel(api_).invokeMethod(QStringLiteral("slow"), QStringLiteral("scan"));
    resumedOn = QThread::currentThread();
    co_return result;
  };
  EXPECT_EQ(test::runTask(caller()), MethodResult::success(7));
  // Needed before the scope ends, as destroying a joinable std::thread terminates the program.
  worker.join();
  EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

TEST_F(HostChannelTest, UndecodableHostAnswerBecomesAnError) {
  BrivelHostApi garbling{};
  garbling.abiVersion = BRIVEL_HOST_API_VERSION;
  garbling.sendMessage = [](void*, const char*, const std::uint8_t*, std::size_t, BrivelReplyFn reply, void* context) {
    // These bytes live only until the lambda returns, so the reply function must be done with them
    // by then.
    const std::uint8_t garbage[] = {0x00, 0x42};
    reply(context, garbage, sizeof garbage);
  };
  const auto result = test::runTask(HostChannel(garbling).invokeMethod(QStringLiteral("c"), QStringLiteral("m")));
  EXPECT_EQ(result.errorCode(), "malformed_reply");
}

// A Qt message handler is a plain function without a context argument, so it reaches the test's
// list through this global. Null means that nothing is collected.
QStringList* capturedDebug = nullptr;

void captureDebug(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (capturedDebug != nullptr) capturedDebug->append(message);
}

TEST_F(HostChannelTest, FailedNotificationSoundWritesOneDebugLine) {
  QStringList lines;
  capturedDebug = &lines;
  const auto previous = qInstallMessageHandler(captureDebug);
  HostChannel(api_).playNotifSound();
  // playNotifSound gives no result to wait for, so the log line itself is the sign that the answer
  // arrived.
  const bool written = test::waitUntil([&] { return !lines.isEmpty(); });
  // Lets a second line that is already queued appear, since the test demands exactly one.
  QCoreApplication::processEvents();
  // The handler and the pointer are reset before the assertions: a failing ASSERT_TRUE returns at
  // once and would leave the global pointing at a destroyed list.
  qInstallMessageHandler(previous);
  capturedDebug = nullptr;
  ASSERT_TRUE(written);
  EXPECT_EQ(lines, QStringList{QStringLiteral("Brivel notification sound failed: sound_unavailable")});
}

}  // namespace
}  // namespace brivel
