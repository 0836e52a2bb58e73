// The stand-in back end: the API host, the file host and the web-app host on three loopback
// ports, answering from an in-memory store loaded from the seed. Runs as the program
// brivel_dev_backend or in-process in tests, which can order failures, read the request log
// and move the back end's clock, either on this object or over "/__control/" on the API host.
#pragma once

#include "backend/backend_state.h"
#include "backend/faults.h"
#include "backend/origin.h"
#include "backend/request_log.h"
#include "backend/router.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

namespace brivel::backend {

class CallHub;
class HttpServer;

struct DevBackendOptions {
  int portBase = 0;               // API host on portBase, file host on +1, web-app host on +2; 0: free ports
  int accessTtlSeconds = 3600;    // lifetime of an access token
  QString seedDir;                // optional folder whose <collection>.json files replace the built-in ones
  std::function<qint64()> clock;  // milliseconds since the epoch; the system clock when unset
};

class DevBackend : public QObject {
  Q_OBJECT

 public:
  using Options = DevBackendOptions;

  explicit DevBackend(Options options = {}, QObject* parent = nullptr);
  ~DevBackend() override;

  bool start(QString* error = nullptr);
  void stop();
  bool isRunning() const;

  QUrl apiUrl() const { return url(Origin::Api); }
  QUrl fileUrl() const { return url(Origin::File); }
  QUrl webappUrl() const { return url(Origin::WebApp); }
  QUrl url(Origin origin) const;
  // {"api":"http://127.0.0.1:…","file":"…","webapp":"…"} on one line.
  QByteArray originsJson() const;

  // Routes of an origin; tests may add their own.
  Router& router(Origin origin);

  // Failures on purpose. Rules apply in the order added; each takes `times` matching requests.
  int addFault(FaultRule rule);
  QList<FaultRule> faults() const;
  void clearFaults();

  // Every request of the three hosts except control calls, oldest first.
  QList<LoggedRequest> requestLog() const;
  void clearRequestLog();

  // The back end's clock: the configured clock plus what tests advanced it by.
  qint64 nowMs() const;
  void advanceClock(std::chrono::milliseconds by);

  BackendState& state() { return state_; }
  Store& store() { return state_.store; }
  StaticFiles& files() { return state_.files; }

  // The call hub "/hubs/call" on the API host.
  CallHub& callHub() { return *callHub_; }

  // Tokens for a seed account without a request (empty pair for an unknown name).
  TokenPair issueTokens(const QString& accountName);

  // Back to the state after start: seed data reloaded; faults, log, sessions, files and the
  // clock offset cleared.
  bool reset(QString* error = nullptr);

 Q_SIGNALS:
  void requestServed(const brivel::backend::LoggedRequest& entry);

 private:
  HttpOutcome handle(Origin origin, const HttpRequest& request);
  HttpResponse serve(Origin origin, const HttpRequest& request);
  HttpResponse handleControl(const HttpRequest& request);
  void registerControlRoutes();
  void logHub(LoggedRequest entry);
  bool loadSeed(QString* error);

  Options options_;
  BackendState state_;
  std::array<Router, 3> routers_;
  Router control_;
  std::unique_ptr<CallHub> callHub_;
  std::array<std::unique_ptr<HttpServer>, 3> servers_;
  FaultTable faults_;
  QList<LoggedRequest> log_;
  qint64 nextSeq_ = 1;
  qint64 clockOffsetMs_ = 0;
};

}  // namespace brivel::backend
