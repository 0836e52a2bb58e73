/*
 * Runs three HTTP servers over one shared state and sends each request through the same steps.
 * handle() splits off control calls, takes a matching fault rule, lets serve() run the route
 * unless the rule prevents it, then logs the outcome and emits requestServed. serve() finds the
 * route, resolves the bearer token to an account and parses the body. The call hub uses the same
 * state and writes to the same log through logHub(). Routes are registered once in the
 * constructor, while start() loads the seed before it opens a port.
 */
#include "backend/dev_backend.h"

#include "backend/call_hub.h"
#include "backend/envelope.h"
#include "backend/http/http_server.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>

#include <exception>

namespace brivel::backend {
namespace {

// The order must match the numeric values of Origin: start() stores servers by position in this
// array, while url() and router() index by the enum value.
constexpr std::array<Origin, 3> kOrigins = {Origin::Api, Origin::File, Origin::WebApp};

// A path starting with ":/" is a Qt resource, so this seed is compiled into the program and needs
// no folder on disk.
const QString kBuiltInSeed = QStringLiteral(":/backend/seed");

bool isControlPath(const QString& path) { return path.startsWith(QLatin1String("/__control/"), Qt::CaseInsensitive); }

bool isJsonContent(const QByteArray& contentType) { return contentType.toLower().contains("json"); }

std::optional<QString> bearerToken(const HttpRequest& request) {
  const QByteArray value = request.header("Authorization").trimmed();
  // "Bearer " is 7 characters long, so a value of 7 or fewer has no token after it. The scheme is
  // compared without regard to case.
  if (value.size() <= 7 || value.left(7).toLower() != "bearer ") return std::nullopt;
  return QString::fromLatin1(value.mid(7).trimmed());
}

}  // namespace

DevBackend::DevBackend(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  // The state gets functions and not values for the clock and the file host's address, because
  // both change later: the clock can be advanced, and the file URL is empty until start() has
  // opened the port.
  state_.accessTtlSeconds = options_.accessTtlSeconds;
  state_.nowMs = [this] { return nowMs(); };
  state_.fileUrl = [this] { return fileUrl(); };
  registerAllRoutes(Routes{routers_[0], routers_[1], routers_[2]});
  callHub_ = std::make_unique<CallHub>(state_);
  callHub_->registerRoutes(routers_[0]);
  callHub_->setLogSink([this](LoggedRequest entry) { logHub(std::move(entry)); });
  registerControlRoutes();
  callHub_->registerControlRoutes(control_);
}

// Number and time are set here, over whatever the hub filled in, so hub records and HTTP requests
// share one sequence and one clock.
void DevBackend::logHub(LoggedRequest entry) {
  entry.seq = nextSeq_++;
  entry.atMs = nowMs();
  log_.append(entry);
  Q_EMIT requestServed(entry);
}

DevBackend::~DevBackend() {
  // The hub's sockets go before the servers and the state they log to.
  callHub_.reset();
}

// Calling it while running does nothing and succeeds. The seed is loaded each time the servers
// start, so changes made to the store before a stop() are lost.
bool DevBackend::start(QString* error) {
  if (isRunning()) return true;
  if (!loadSeed(error)) return false;
  // The limit leaves room for the two ports above the base: 65533 gives 65533, 65534 and 65535,
  // the highest port there is.
  if (options_.portBase < 0 || options_.portBase > 65533) {
    if (error) *error = QStringLiteral("--port-base must be 0 or a port up to 65533");
    return false;
  }
  for (std::size_t i = 0; i < kOrigins.size(); ++i) {
    const Origin origin = kOrigins[i];
    auto server = std::make_unique<HttpServer>([this, origin](const HttpRequest& r) { return handle(origin, r); });
    // The pace is asked for with the request head, so the rule is only peeked at here; handle()
    // takes it later. Taking it twice would use up two of its "times" for one request. A rule with
    // readKiBps 64 gives 65536, and 0 means no slowing.
    server->setBodyPace([this, origin](const HttpRequest& head) -> qint64 {
      if (origin == Origin::Api && isControlPath(head.path)) return 0;
      const FaultRule* rule = faults_.peek(origin, head.method, head.path);
      return rule ? qint64(rule->readKiBps) * 1024 : 0;
    });
    const quint16 port = options_.portBase == 0 ? 0 : quint16(options_.portBase + int(i));
    if (origin == Origin::Api) server->setUpgradeHandler([this](const HttpRequest& r) { return callHub_->upgrade(r); });
    if (!server->listen(QHostAddress::LocalHost, port, error)) {
      // A failure on the second or third port also closes those already open, so isRunning(),
      // which looks only at the first server, stays correct.
      stop();
      return false;
    }
    servers_[i] = std::move(server);
  }
  return true;
}

void DevBackend::stop() {
  // The hub closes its connections while the servers still exist. Its settings also return to
  // their defaults, whereas faults and the request log survive a stop.
  callHub_->reset();
  for (auto& server : servers_) server.reset();
}

bool DevBackend::isRunning() const { return servers_[0] != nullptr; }

QUrl DevBackend::url(Origin origin) const {
  const auto& server = servers_[std::size_t(origin)];
  return server ? server->baseUrl() : QUrl();
}

QByteArray DevBackend::originsJson() const {
  const QJsonObject o{{QStringLiteral("api"), apiUrl().toString()},
                      {QStringLiteral("file"), fileUrl().toString()},
                      {QStringLiteral("webapp"), webappUrl().toString()}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Router& DevBackend::router(Origin origin) { return routers_[std::size_t(origin)]; }

int DevBackend::addFault(FaultRule rule) { return faults_.add(std::move(rule)); }

QList<FaultRule> DevBackend::faults() const { return faults_.rules(); }

void DevBackend::clearFaults() { faults_.clear(); }

QList<LoggedRequest> DevBackend::requestLog() const { return log_; }

void DevBackend::clearRequestLog() { log_.clear(); }

qint64 DevBackend::nowMs() const {
  // The offset is added to a configured clock as well, so a test with a fixed clock can still move
  // time.
  const qint64 base = options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
  return base + clockOffsetMs_;
}

void DevBackend::advanceClock(std::chrono::milliseconds by) { clockOffsetMs_ += by.count(); }

TokenPair DevBackend::issueTokens(const QString& accountName) {
  const auto account = state_.account(accountName);
  if (!account) return {};
  // The session is issued for the name stored in the account and not for the spelling passed in.
  return state_.sessions.issue(account->value(QStringLiteral("name")).toString(), nowMs(), state_.accessTtlSeconds);
}

bool DevBackend::reset(QString* error) {
  faults_.clear();
  log_.clear();
  // Must come before loadSeed(), which dates seeded reserves by nowMs(); an old offset would shift
  // them.
  clockOffsetMs_ = 0;
  state_.sessions.clear();
  state_.files.clear();
  callHub_->reset();
  return loadSeed(error);
}

bool DevBackend::loadSeed(QString* error) {
  // Loading goes into a separate store that replaces the live one only when every step succeeded.
  // The optional folder comes second so that its collections win over the built-in ones.
  Store fresh;
  if (!fresh.loadDirectory(kBuiltInSeed, error)) return false;
  if (!options_.seedDir.isEmpty() && !fresh.loadDirectory(options_.seedDir, error)) return false;
  dateSeededRoleReserves(fresh, nowMs());
  state_.store = std::move(fresh);
  return true;
}

HttpOutcome DevBackend::handle(Origin origin, const HttpRequest& request) {
  if (origin == Origin::Api && isControlPath(request.path)) return {handleControl(request)};

  LoggedRequest entry;
  entry.seq = nextSeq_++;
  entry.origin = origin;
  entry.method = request.method;
  entry.path = request.path;
  entry.query = request.query.queryItems(QUrl::FullyDecoded);
  entry.headers = request.headers;
  entry.body = request.body;
  entry.atMs = nowMs();

  HttpOutcome outcome;
  // Uses up one of the rule's "times", whether or not the route runs afterwards.
  const auto fault = faults_.take(origin, request.method, request.path);
  if (fault) {
    entry.faultId = fault->id;
    outcome.delayMs = fault->delayMs;
    outcome.drop = fault->drop;
  }
  if (fault && fault->afterServe) {
    // The route keeps its effects; only its answer is lost or replaced.
    const HttpResponse served = serve(origin, request);
    if (!outcome.drop) outcome.response = fault->replacesAnswer() ? fault->response() : served;
  } else if (!outcome.drop) {
    // A rule that only delays ends up in serve() like a request without a rule. With drop and no
    // afterServe the route is not run at all, so the store stays unchanged.
    outcome.response = fault && fault->replacesAnswer() ? fault->response() : serve(origin, request);
  }
  entry.dropped = outcome.drop;
  // Status 0 marks a request that got no answer.
  entry.status = outcome.drop ? 0 : outcome.response.status;
  log_.append(entry);
  Q_EMIT requestServed(entry);
  return outcome;
}

// The order of the checks decides which error a caller sees: 404 or 405, then 401, then the acting
// refusal, then 400 for a bad body.
HttpResponse DevBackend::serve(Origin origin, const HttpRequest& request) {
  const Router::Match match = router(origin).match(request.method, request.path);
  if (!match.handler) return match.pathKnown ? failure(405, text::methodNotAllowed) : failure(404, text::notFound);

  RouteContext ctx(request, origin, match.params, state_);
  // A missing, unknown or expired token is no error at this point; a public route then runs
  // without an account.
  if (const auto token = bearerToken(request)) {
    if (const auto name = state_.sessions.accountOf(*token, nowMs())) ctx.setAccount(state_.account(*name).value_or(QJsonObject{}));
  }
  if (match.access == Access::SignedIn && !ctx.signedIn()) {
    HttpResponse refused = failure(401, text::unauthorized);
    refused.setHeader("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    return refused;
  }
  if (std::optional<HttpResponse> refused = actingRefusal(ctx)) return *refused;
  // Other content types are not parsed, so uploads and forms reach the route as raw bytes.
  if (!request.body.isEmpty() && isJsonContent(request.header("Content-Type"))) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) return failure(400, text::badBody);
    ctx.setJson(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
  }
  // Turns an exception from a route into a 500, so that it is logged and answered like other
  // failures and does not unwind into the server.
  try {
    return (*match.handler)(ctx);
  } catch (const std::exception& e) {
    qWarning("brivel_dev_backend: %s %s failed: %s", request.method.constData(), qPrintable(request.path), e.what());
    return failure(500, text::serverError);
  }
}

}  // namespace brivel::backend
