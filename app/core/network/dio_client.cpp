#include "app/core/network/dio_client.h"

#include <QJsonObject>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "app/core/network/app_config.h"
#include "app/core/network/friendly_dio_exception.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/activity.h"
#include "app/core/provider_acting/provider_acting.h"

namespace brivel {

namespace {

constexpr std::chrono::seconds kTimeout{20};

// The back end refused the session that is still stored.
struct RefreshRejected : std::exception {
  const char* what() const noexcept override { return "refresh rejected"; }
};
// The stored session changed while the renewal ran, or storing the renewed pair was refused.
struct RefreshSuperseded : std::exception {
  const char* what() const noexcept override { return "refresh superseded"; }
};
// Another account signed in (or out) since the request was first sent: it is never repeated
// with that account's token.
struct AccountChanged : std::exception {
  const char* what() const noexcept override { return "account changed"; }
};

// The account generation of the session a request was first sent with.
const QString kAccountGeneration = QStringLiteral("brivel_account_generation");

QString requestPath(const HttpRequestOptions& options) {
  // A scheme is letters before a colon: an "/api/..." path has none without an address parse.
  if (options.path.startsWith(QLatin1Char('/')) || !options.path.contains(QLatin1Char(':'))) return options.path.section(QLatin1Char('?'), 0, 0);
  const QUrl url(options.path);
  return url.scheme().isEmpty() ? options.path.section(QLatin1Char('?'), 0, 0) : url.path();
}

bool isSessionEndpoint(const QString& path) {
  const QString lower = path.toLower();
  return lower.endsWith(QLatin1String("/account/signin")) || lower.endsWith(QLatin1String("/account/refreshtoken"));
}

bool isBlank(const std::optional<QString>& s) { return !s || s->trimmed().isEmpty(); }

}  // namespace

// The interceptor outlives its client while requests still run (they hold it): after every wait it
// looks at `alive` before it reaches the client, and once the client has gone hands the request
// back untouched, which the transport then ends as abandoned.
class DioClient::SessionInterceptor : public HttpInterceptor {
 public:
  SessionInterceptor(DioClient& owner, std::shared_ptr<const bool> alive) : owner_(owner), alive_(std::move(alive)) {}

  QCoro::Task<HttpRequestOptions> onRequest(HttpRequestOptions options) override {
    // Counted from here, not only once it is on the wire: whoever waits for idle must not see
    // it while a request still waits for its session.
    const Activity::Scope readingSession;
    const std::shared_ptr<const bool> alive = alive_;
    SessionSnapshot session;
    std::exception_ptr unreadable;
    try {
      session = co_await owner_.tokens_.readSession();
    } catch (...) {
      unreadable = std::current_exception();
    }
    if (!*alive) co_return options;
    if (unreadable) {
      options.extras.insert(kMarkerStorageFailure, true);
      HttpError error(HttpErrorType::Unknown, options, std::nullopt,
                      QStringLiteral("خواندن نشست ذخیره\u200cشده انجام نشد؛ دوباره تلاش کنید."), unreadable);
      error.setSkipsErrorSteps(true);
      throw error;
    }
    // Raised outside the error steps, so the first attempt's 401 ends as a session error.
    if (!options.extras.contains(kAccountGeneration))
      options.extras.insert(kAccountGeneration, session.accountGeneration);
    else if (options.extras.value(kAccountGeneration).toLongLong() != session.accountGeneration)
      throw AccountChanged();
    if (session.access)
      options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *session.access);
    else
      options.headers.remove(QStringLiteral("Authorization"));
    if (owner_.storeId_ && !owner_.storeId_->isEmpty()) options.headers.set(QStringLiteral("StoreId"), *owner_.storeId_);
    const std::optional<QString> provider = owner_.acting_.headerFor(requestPath(options));
    options.headers.remove(QStringLiteral("X-Provider-Id"));
    if (provider) options.headers.set(QStringLiteral("X-Provider-Id"), *provider);
    co_return options;
  }

  QCoro::Task<ErrorOutcome> onError(HttpErrorPtr error) override {
    const std::optional<int> status = error->statusCode();
    if (status == 403 && error->request().headers.contains(QStringLiteral("X-Provider-Id")) && actingForbiddenHook)
      actingForbiddenHook();
    if (status != 401 || isSessionEndpoint(requestPath(error->request()))) co_return error;

    const std::shared_ptr<const bool> alive = alive_;
    QVariantMap& extras = error->request().extras;
    if (error->request().extraFlag(kMarkerAuthRetried)) {
      extras.insert(kMarkerSessionExpired, true);
      co_return error;
    }

    // Failures are classified after the try block: nothing is awaited or returned inside a handler.
    std::exception_ptr failure;
    const qint64 generation = error->request().extras.value(kAccountGeneration).toLongLong();
    try {
      if (owner_.tokens_.accountGeneration() != generation) throw AccountChanged();
      const SessionSnapshot session = co_await owner_.tokens_.readSession();
      if (!*alive) co_return error;
      if (!session.access && !session.refresh) {
        extras.insert(kMarkerSessionExpired, true);
        co_return error;
      }
      const auto sent = error->request().headers.value(QStringLiteral("Authorization"));
      const bool tokenChanged = session.access && sent != QStringLiteral("Bearer ") + *session.access;
      if (!tokenChanged) co_await owner_.joinRenewal();
      if (!*alive) co_return error;

      const SessionSnapshot renewed = co_await owner_.tokens_.readSession();
      if (!*alive) co_return error;
      if (renewed.accountGeneration != generation || owner_.tokens_.accountGeneration() != generation) throw AccountChanged();
      const std::optional<QString> access = renewed.access;
      if (isBlank(access)) throw RefreshRejected();

      HttpRequestOptions repeat = error->request();
      repeat.extras.insert(kMarkerAuthRetried, true);
      repeat.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *access);
      // A form body can be sent only once.
      if (auto* form = std::get_if<MultipartForm>(&repeat.body)) repeat.body = form->clone();
      co_return co_await owner_.httpClient_->fetch(std::move(repeat));
    } catch (...) {
      failure = std::current_exception();
    }

    HttpErrorPtr passOn = error;
    try {
      std::rethrow_exception(failure);
    } catch (const RefreshRejected&) {
      extras.insert(kMarkerSessionExpired, true);
    } catch (const HttpError& repeatError) {
      if (repeatError.request().extraFlag(kMarkerAuthRetried))
        passOn = repeatError.clone();
      else
        extras.insert(kMarkerSessionExpired, false);
    } catch (...) {
      extras.insert(kMarkerSessionExpired, false);
    }
    co_return passOn;
  }

 private:
  DioClient& owner_;
  std::shared_ptr<const bool> alive_;
};

class DioClient::FriendlyInterceptor : public HttpInterceptor {
 public:
  QCoro::Task<ErrorOutcome> onError(HttpErrorPtr error) override {
    co_return std::make_shared<FriendlyDioException>(FriendlyDioException::of(*error));
  }
};

DioClient& DioClient::instance() {
  static DioClient client(AppConfig::apiBaseUrl(), TokenStorage::instance(), ProviderActing::instance());
  return client;
}

DioClient::DioClient(const QUrl& apiBaseUrl, TokenStorage& tokens, ProviderActing& acting)
    : tokens_(tokens), acting_(acting), alive_(std::make_shared<bool>(true)) {
  HttpClientConfig main;
  main.baseUrl = apiBaseUrl;
  main.defaultHeaders.set(QStringLiteral("Accept-Language"), QStringLiteral("fa"));
  main.connectTimeout = kTimeout;
  main.receiveTimeout = kTimeout;
  httpClient_ = std::make_unique<HttpClient>(main);
  httpClient_->addInterceptor(std::make_shared<SessionInterceptor>(*this, alive_));
  httpClient_->addInterceptor(std::make_shared<FriendlyInterceptor>());

  HttpClientConfig renewal = main;
  renewal.sendTimeout = kTimeout;
  renewalClient_ = std::make_unique<HttpClient>(renewal);
}

DioClient::~DioClient() {
  // Told first: a request or renewal resuming from here on (inside the aborts below, or later
  // from a session read) finds out before it reaches this object.
  *alive_ = false;
  // The clients go next, while the rest of this object is whole: their requests end as
  // cancelled.
  httpClient_.reset();
  renewalClient_.reset();
}

QCoro::Task<void> DioClient::joinRenewal() {
  const std::shared_ptr<const bool> alive = alive_;
  std::shared_ptr<SharedTask<void>> renewal = renewal_;
  if (!renewal) {
    renewal = SharedTask<void>::start(refreshSession());
    renewal_ = renewal;
  }
  std::exception_ptr failure;
  try {
    co_await renewal->wait();
  } catch (...) {
    failure = std::current_exception();
  }
  // The first waiter to finish clears the slot, so the next expired token starts afresh.
  if (*alive && renewal_ == renewal) renewal_.reset();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> DioClient::refreshSession() {
  const std::shared_ptr<const bool> alive = alive_;
  const SessionSnapshot snapshot = co_await tokens_.readSession();
  if (!*alive) throw RefreshSuperseded();
  auto rejectionCheck = [this, snapshot]() -> QCoro::Task<void> {
    const SessionSnapshot now = co_await tokens_.readSession();
    if (now.revision == snapshot.revision && now.access == snapshot.access && now.refresh == snapshot.refresh)
      throw RefreshRejected();
    throw RefreshSuperseded();
  };
  if (isBlank(snapshot.refresh)) {
    co_await rejectionCheck();
    co_return;
  }

  QJsonObject body{{QStringLiteral("token"), snapshot.access ? QJsonValue(*snapshot.access) : QJsonValue()},
                   {QStringLiteral("refreshToken"), *snapshot.refresh}};
  HttpResponse response;
  bool refused = false;
  std::exception_ptr failure;
  try {
    response = co_await renewalClient_->post(QStringLiteral("/api/Account/refreshtoken"), QJsonValue(body));
  } catch (const HttpError& error) {
    refused = error.statusCode() == 401;
    if (!refused) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  if (!*alive) throw RefreshSuperseded();
  if (refused || (response.data.isObject() && response.data.toObject().value(QStringLiteral("isSuccess")) == QJsonValue(false))) {
    co_await rejectionCheck();
    co_return;
  }

  const std::optional<TokenPair> parsed = parseSessionTokens(response.data);
  if (!parsed) throw std::runtime_error("Missing refreshed token");
  const std::optional<QString> refresh = parsed->refresh ? parsed->refresh : snapshot.refresh;
  const bool stored = co_await tokens_.saveRefreshed(*parsed->access, TokenPair{snapshot.access, snapshot.refresh}, refresh,
                                                     snapshot.revision);
  if (!stored) throw RefreshSuperseded();
}

namespace {

// The file host's address without its trailing slashes, as a path is joined to it.
QString dioFileBaseText(const QUrl& fileBase) {
  QString base = fileBase.toString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

char16_t unitOf(QChar c) { return c.unicode(); }
char16_t unitOf(uchar c) { return c; }
QString textOf(const QChar* begin, const QChar* end) { return QString(begin, end - begin); }
QString textOf(const uchar* begin, const uchar* end) { return QString::fromLatin1(reinterpret_cast<const char*>(begin), end - begin); }

// The rule, over a path's characters: QChar of a text, or uchar of Latin-1 bytes (as the text
// QLatin1StringView makes of them). Written once for both, so the bytes a list's rows carry give
// their address in its one allocation, with no text made first.
template <class Char>
std::optional<QString> dioFileUrlOn(const Char* begin, const Char* end, const QString& base) {
  // QString::trimmed's white space.
  const auto space = [](Char c) { return QChar::isSpace(char32_t(unitOf(c))); };
  while (begin < end && space(*begin)) ++begin;
  while (end > begin && space(end[-1])) --end;
  if (begin == end) return std::nullopt;
  // Only a text with a colon can name a scheme: the usual stored path skips the address parse
  // (lists of a thousand rows ask for several addresses each).
  if (std::any_of(begin, end, [](Char c) { return unitOf(c) == u':'; })) {
    const QString trimmed = textOf(begin, end);
    const QUrl parsed(trimmed);
    if (parsed.isValid() && !parsed.scheme().isEmpty()) {
      // Only web addresses reach the image loaders; "file:" and other schemes sent by a server do not.
      const QString scheme = parsed.scheme().toLower();
      if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return trimmed;
      return std::nullopt;
    }
  }
  while (begin < end && unitOf(*begin) == u'/') ++begin;
  constexpr char kFiles[] = "files/";
  if (end - begin >= 6 && std::equal(begin, begin + 6, kFiles, [](Char c, char k) { return unitOf(c) == char16_t(k); })) {
    begin += 6;
    while (begin < end && unitOf(*begin) == u'/') ++begin;
  }
  QString address(base.size() + 1 + (end - begin), Qt::Uninitialized);
  QChar* out = std::copy(base.cbegin(), base.cend(), address.data());
  *out++ = QLatin1Char('/');
  for (; begin < end; ++begin) *out++ = QChar(unitOf(*begin));
  return address;
}

std::optional<QString> dioFileUrlOn(const QString& path, const QString& base) { return dioFileUrlOn(path.cbegin(), path.cend(), base); }

std::optional<QString> dioFileUrlOn(QLatin1StringView path, const QString& base) {
  const auto* bytes = reinterpret_cast<const uchar*>(path.data());
  return dioFileUrlOn(bytes, bytes + path.size(), base);
}

}  // namespace

std::optional<QString> DioClient::fileUrl(const QString& path) {
  static const QString base = dioFileBaseText(AppConfig::fileBaseUrl());
  return dioFileUrlOn(path, base);
}

std::optional<QString> DioClient::fileUrl(const QString& path, const QUrl& fileBase) {
  return dioFileUrlOn(path, dioFileBaseText(fileBase));
}

std::optional<QString> DioClient::fileUrl(QLatin1StringView path) {
  static const QString base = dioFileBaseText(AppConfig::fileBaseUrl());
  // The addresses a list asks for again and again (a package's or a service's picture on each of
  // its reserves, a booker's on each of theirs) are made once: the host is fixed for the process,
  // so the same path bytes give the same address, shared. A few paths are kept per thread.
  constexpr qsizetype kLongest = 96;
  struct Made {
    std::array<char, kLongest> path{};
    qsizetype size = -1;
    std::uint64_t tag = 0;  // a few of the path's bytes, compared before them all
    std::uint64_t used = 0;  // when last asked for: the longer unused of a pair makes room
    std::optional<QString> address;
  };
  // Pairs of places picked by the tag: two looked at, not every one (a list's unique paths, a
  // pet's picture on each row, would otherwise pay for a search of all).
  constexpr std::size_t kPairs = 8;
  static_assert(kPairs == 8, "the pair is picked by the top three bits");
  thread_local std::array<Made, 2 * kPairs> made;
  thread_local std::uint64_t asked = 0;
  const qsizetype size = path.size();
  if (size == 0 || size > kLongest) return dioFileUrlOn(path, base);
  ++asked;
  // The first and the last eight bytes (paths of one list mostly differ in their ends).
  std::uint64_t tag = 0;
  if (size >= 8) {
    std::uint64_t first, last;
    std::memcpy(&first, path.data(), 8);
    std::memcpy(&last, path.data() + size - 8, 8);
    tag = first ^ std::rotl(last, 1);
  } else {
    std::memcpy(&tag, path.data(), std::size_t(size));
  }
  Made* pair = made.data() + 2 * (((tag ^ std::uint64_t(size)) * 0x9E3779B97F4A7C15ull) >> 61);
  for (Made* m = pair; m != pair + 2; ++m) {
    if (m->tag == tag && m->size == size && std::memcmp(m->path.data(), path.data(), std::size_t(size)) == 0) {
      m->used = asked;
      return m->address;
    }
  }
  Made* oldest = pair[1].used < pair[0].used ? pair + 1 : pair;
  oldest->address = dioFileUrlOn(path, base);
  std::memcpy(oldest->path.data(), path.data(), std::size_t(size));
  oldest->size = size;
  oldest->tag = tag;
  oldest->used = asked;
  return oldest->address;
}

std::optional<QString> DioClient::fileUrl(QLatin1StringView path, const QUrl& fileBase) {
  return dioFileUrlOn(path, dioFileBaseText(fileBase));
}

}  // namespace brivel
