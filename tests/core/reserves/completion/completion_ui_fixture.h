// What the completion widgets' tests share: the stand-in back end over real HTTP with a client
// and session of their own, a window served by a recording overlay host, a manual clock, a file
// chooser that answers what the test says, and the faults every write is tried against.
#pragma once

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/platform/activity.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/reserves/data/reserve_invoice_draft.h"
#include "app/core/reserves/presentation/completion/provider_reserve_completion.h"
#include "app/core/widgets/app_toast.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel::test {

class ScriptedFileChooser final : public FileChooser {
 public:
  QStringList next;
  int opened = 0;
  QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup types, bool) override {
    ++opened;
    lastTypes = types;
    co_return next;
  }
  FileTypeGroup lastTypes;
};

enum class WriteFault { NoAnswer, StoredThenLost, ServerError, Renewal, ActingForbidden };
inline constexpr WriteFault kWriteFaults[] = {WriteFault::NoAnswer, WriteFault::StoredThenLost, WriteFault::ServerError,
                                              WriteFault::Renewal, WriteFault::ActingForbidden};
inline const char* writeFaultName(WriteFault f) {
  switch (f) {
    case WriteFault::NoAnswer: return "no answer";
    case WriteFault::StoredThenLost: return "stored, then the answer was lost";
    case WriteFault::ServerError: return "500";
    case WriteFault::Renewal: return "401 with renewal";
    case WriteFault::ActingForbidden: return "403 while acting";
  }
  return "";
}
inline const QString kActingForbidden = QStringLiteral("دسترسی شما به این پنل قطع شده است.");

inline QByteArray smallPng() { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p'); }

class CompletionUiFixture : public DioClientFixture {
 public:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    host_ = std::make_unique<RecordingOverlayHost>(window_.get());
    DioClient::actingForbiddenHook = [this] { acting_.exit(); };
  }
  void TearDown() override {
    // Requests still in flight (a panel's metadata read) end before their client does.
    waitUntil([] { return Activity::instance().isIdle(); });
    DioClient::actingForbiddenHook = nullptr;
    host_.reset();
    window_.reset();
  }

  ReserveCompletionEnvironment environment() {
    ReserveCompletionEnvironment env;
    env.client = &http();
    env.scope = [this] { return ReserveDraftScope::of(*tokens_, acting_); };
    env.clock = &clock_;
    env.timers = &clock_;
    env.chooser = &chooser_;
    return env;
  }

  // The account the fault is tried on: the admin acting for the clinic's provider for the 403.
  void signInFor(WriteFault fault, const QString& account) {
    acting_.exit();
    if (fault == WriteFault::ActingForbidden) {
      signInAs(QStringLiteral("admin"));
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{QStringLiteral("providerId"), 201}, {QStringLiteral("providerUserId"), 9001}}));
    } else {
      signInAs(account);
    }
  }

  void order(WriteFault fault, const QString& method, const QString& path) {
    namespace be = brivel::backend;
    switch (fault) {
      case WriteFault::NoAnswer: backend().addFault(be::FaultRule{.method = method, .path = path, .drop = true}); break;
      case WriteFault::StoredThenLost: backend().addFault(be::FaultRule{.method = method, .path = path, .drop = true, .afterServe = true}); break;
      case WriteFault::ServerError:
        backend().addFault(be::FaultRule::jsonBody(method, path, 500, QJsonObject{{QStringLiteral("isSuccess"), false}}));
        break;
      case WriteFault::Renewal:
        backend().addFault(be::FaultRule::jsonBody(method, path, 401, QJsonObject{{QStringLiteral("isSuccess"), false}}));
        break;
      case WriteFault::ActingForbidden:
        backend().addFault(be::FaultRule::jsonBody(method, path, 403, QJsonObject{{QStringLiteral("isSuccess"), false},
                                                                                  {QStringLiteral("message"), kActingForbidden}}));
        break;
    }
  }

  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }

  // The open layer's content as T, once it is there; the stage the recording host parks contents
  // on is served too, so a layer can open the next one.
  template <typename T>
  T* waitForLayer() {
    T* found = nullptr;
    waitUntil([&] {
      for (auto it = host_->shown.crbegin(); it != host_->shown.crend(); ++it)
        if (it->content && (found = qobject_cast<T*>(it->content.data()))) return true;
      return false;
    });
    if (found) OverlayHost::attach(found->window(), host_.get());
    return found;
  }

  QStringList toastTexts() const {
    QStringList out;
    for (const auto& toast : host_->toasts)
      if (auto* t = qobject_cast<AppToast*>(toast.data())) out.append(t->message());
    return out;
  }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files_.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<RecordingOverlayHost> host_;
  ManualClock clock_{QDateTime::currentDateTime()};
  ScriptedFileChooser chooser_;
  QTemporaryDir files_;
};

// Runs a flow in the background and keeps what it answered.
inline QCoro::Task<void> keepAnswer(QCoro::Task<bool> flow, std::optional<bool>* answer) { *answer = co_await std::move(flow); }

}  // namespace brivel::test
