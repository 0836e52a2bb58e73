// What the notification tests share: the in-process back end over real HTTP, a DioClient of
// their own with an in-memory session store, in-memory preferences, a recording desktop
// notifier, a clock the tests move, and a host that records every sound request.
#pragma once

#include <QNetworkReply>
#include <QStringList>

#include <algorithm>

#include <memory>

#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/host_channel.h"
#include "app/core/provider_acting/provider_acting.h"
#include "channel/host_api.h"
#include "channel/method_codec.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_desktop_notifier.h"
#include "tests/support/task_runner.h"

namespace brivel::test {

// A host that answers every call at once with success and remembers "<channel> <method>".
struct RecordingHost {
  RecordingHost() {
    api.abiVersion = BRIVEL_HOST_API_VERSION;
    api.hostContext = this;
    api.sendMessage = &RecordingHost::send;
  }
  static void send(void* context, const char* channel, const uint8_t* data, size_t size, BrivelReplyFn reply, void* replyContext) {
    auto* host = static_cast<RecordingHost*>(context);
    const auto call = decodeMethodCall({data, size});
    host->calls.append(QString::fromUtf8(channel) + QLatin1Char(' ') +
                       (call ? QString::fromStdString(call.value->method) : QStringLiteral("?")));
    const ChannelBytes answer = encodeMethodResult(MethodResult::success());
    reply(replyContext, answer.data(), answer.size());
  }
  int soundRequests() const {
    return int(calls.count(QStringLiteral("pet.brivel.provider/notification_audio playNotifSound")));
  }

  BrivelHostApi api{};
  QStringList calls;
};

class NotificationFixture : public BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    secure_ = std::make_unique<AppSecureStorage>(store_);
    tokens_ = std::make_unique<TokenStorage>(*secure_);
    client_ = std::make_unique<DioClient>(backend().apiUrl(), *tokens_, acting_);
    channel_ = std::make_unique<HostChannel>(host_.api);
  }

  // Work a test started without waiting for it (the mark-read of a click, the refresh after it)
  // must end before the client it runs on does: waits until no request has been open for a
  // while (50 ms).
  void TearDown() override { settle(); }
  void settle() {
    int quiet = 0;
    waitUntil([&] {
      const auto replies = sharedNetworkAccessManager()->findChildren<QNetworkReply*>();
      const bool busy = HttpClient::requestsInFlight() > 0 ||
                        std::any_of(replies.begin(), replies.end(), [](QNetworkReply* reply) { return !reply->isFinished(); });
      quiet = busy ? 0 : quiet + 1;
      return quiet >= 10;
    });
  }

  // Signs a seed account in and stores its session; the request log starts empty afterwards.
  void signInAs(const QString& account) {
    const SessionTokens session = signIn(account);
    runTask(tokens_->save(session.access, session.refresh));
    backend().clearRequestLog();
  }
  void signOut() { runTask(tokens_->clear()); }

  HttpClient& http() { return client_->httpClient(); }

  // Adds an unread item to `account`'s inbox through the control call; returns its id.
  qint64 arrive(const QString& account, const QString& title, const QString& url = {}, const QString& tag = {}) {
    QJsonObject request{{QStringLiteral("account"), account}, {QStringLiteral("title"), title},
                        {QStringLiteral("body"), title + QStringLiteral(" (متن)")}};
    if (!url.isEmpty()) request.insert(QStringLiteral("url"), url);
    if (!tag.isEmpty()) request.insert(QStringLiteral("tag"), tag);
    const HttpResult answer = sendJson("POST", api(QStringLiteral("/__control/notifications")), request);
    EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
    return answer.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
  }

  int requestsTo(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }

  // Holds every answer of `path` back by `delayMs` (one request, or `times`).
  void delay(const QString& path, int delayMs, int times = 1) {
    backend::FaultRule rule;
    rule.path = path;
    rule.delayMs = delayMs;
    rule.times = times;
    backend().addFault(rule);
  }
  void fail(const QString& path, int status, int times = 1) {
    backend::FaultRule rule;
    rule.path = path;
    rule.status = status;
    rule.times = times;
    backend().addFault(rule);
  }

  FakeSecureStore store_;
  std::unique_ptr<AppSecureStorage> secure_;
  std::unique_ptr<TokenStorage> tokens_;
  ProviderActing acting_;
  std::unique_ptr<DioClient> client_;
  FakePreferences preferences_;
  RecordingDesktopNotifier notifier_;
  ManualClock clock_;
  RecordingHost host_;
  std::unique_ptr<HostChannel> channel_;
};

inline const QString kInbox = QStringLiteral("/api/EndUser/notifications");

}  // namespace brivel::test
