/*
 * Keeps the session's access and refresh tokens as one JSON record in the secure store, and finds
 * such tokens in a server's reply. Reads and writes run as steps of one queue, and consecutive
 * reads share a single store access through a ReadRun. Two counters move when a save or clear is
 * called, not when its step runs, so a renewal that was started against the earlier session can
 * tell that it is out of date. Tokens under the legacy keys are moved into the record by the first
 * read that finds no record.
 */
#include "app/core/network/token_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <array>

namespace brivel {

namespace {

Q_LOGGING_CATEGORY(lcSession, "brivel.session")

const QString kSession = QString::fromLatin1(TokenStorage::kSessionKey);
const QString kLegacyAccess = QString::fromLatin1(TokenStorage::kLegacyAccessKey);
const QString kLegacyRefresh = QString::fromLatin1(TokenStorage::kLegacyRefreshKey);

// A value counts as a token only when it is text that is not blank; the token is trimmed.
std::optional<QString> token(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

std::optional<QString> token(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  return token(std::optional<QString>(value.toString()));
}

QString jsonText(const std::optional<QString>& text) {
  if (!text) return QStringLiteral("null");
  // A JSON document needs an array or object at its top, so the text is wrapped in a list to get
  // Qt's escaping: a"b becomes ["a\"b"] and then "a\"b".
  const QByteArray list = QJsonDocument(QJsonArray{*text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(list.mid(1, list.size() - 2));  // the element without [ and ]
}

// Built by hand because QJsonObject sorts its keys, and the record keeps this order.
QString encodeRecord(const TokenPair& pair) {
  // Both values go into one arg call, which replaces the two places in a single pass; chained
  // calls would also replace a "%2" inside the access token.
  return QStringLiteral(R"({"version":1,"access":%1,"refresh":%2})").arg(jsonText(pair.access), jsonText(pair.refresh));
}

bool isTextOrNothing(const QJsonValue& value) { return value.isUndefined() || value.isNull() || value.isString(); }

// None means an unusable record: broken JSON, a version other than the number 1, or a token that
// is neither text nor null. A missing or blank token is valid and reads as no token.
std::optional<TokenPair> decodeRecord(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject record = document.object();
  const QJsonValue version = record.value(QLatin1String("version"));
  if (!version.isDouble() || version.toDouble() != 1.0) return std::nullopt;
  const QJsonValue access = record.value(QLatin1String("access"));
  const QJsonValue refresh = record.value(QLatin1String("refresh"));
  if (!isTextOrNothing(access) || !isTextOrNothing(refresh)) return std::nullopt;
  return TokenPair{token(access), token(refresh)};
}

}  // namespace

TokenStorage::TokenStorage(AppSecureStorage& store) : store_(store) {}

TokenStorage& TokenStorage::instance() {
  static TokenStorage storage(AppSecureStorage::instance());
  return storage;
}

QCoro::Task<SessionSnapshot> TokenStorage::readSession() {
  // Reads called with no write between them join one run. `queued` counts those not yet finished,
  // so the first can leave its pair for the others and the last can drop it.
  if (!readRun_) readRun_ = std::make_shared<ReadRun>();
  ++readRun_->queued;
  return queue_.run([this, run = readRun_] { return readSessionStep(run); });
}

QCoro::Task<std::optional<QString>> TokenStorage::accessToken() {
  const SessionSnapshot session = co_await readSession();
  co_return session.access;
}

QCoro::Task<void> TokenStorage::save(const QString& access, const std::optional<QString>& refresh) {
  const auto accessToken = token(std::optional<QString>(access));
  // This is an ordinary function, not a coroutine: a blank token throws at the call itself, before
  // any counter has moved.
  if (!accessToken) throw TokenStorageError(kInvalidSignInToken);
  // Raised at the call, so a renewal still waiting in the queue gives up. If it expected revision
  // 4 and this makes it 5, saveRefreshedStep returns false and stores nothing.
  ++revision_;
  ++accountGeneration_;
  // The run has to end before the write is queued: a later read that shared its pair would report
  // the tokens from before the write.
  endReadRun();
  return queue_.run([this, pair = TokenPair{accessToken, token(refresh)}, generation = accountGeneration_] {
    return storeStep(pair, generation);
  });
}

QCoro::Task<bool> TokenStorage::saveRefreshed(const QString& access, const TokenPair& expected,
                                              const std::optional<QString>& refresh, qint64 expectedRevision) {
  // Unlike save, the revision is left alone here, because the step may still find that the renewal
  // no longer applies.
  endReadRun();
  return queue_.run([this, renewed = TokenPair{token(std::optional<QString>(access)), token(refresh)}, expected,
                     expectedRevision] { return saveRefreshedStep(renewed, expected, expectedRevision); });
}

QCoro::Task<void> TokenStorage::clear() {
  ++revision_;
  ++accountGeneration_;
  endReadRun();
  // Clearing writes a record with two nulls instead of removing the key. A record that exists
  // keeps readPair from going back to the legacy keys.
  return queue_.run([this, generation = accountGeneration_] { return storeStep(TokenPair{}, generation); });
}

QCoro::Task<SessionSnapshot> TokenStorage::readSessionStep(std::shared_ptr<ReadRun> run) {
  // A save or clear called while this step reads does not change the revision it reports.
  const qint64 revision = revision_;
  const qint64 generation = storedGeneration_;
  // Only steps of this queue write the pair, and none ran since the read before this one.
  if (run->pair) {
    const TokenPair pair = *run->pair;
    // The last read of the run drops the shared pair, so a read called later asks the store again.
    if (--run->queued == 0) run->pair.reset();
    co_return SessionSnapshot{pair.access, pair.refresh, revision, generation};
  }
  std::optional<TokenPair> read;
  // Held back until the run's count is lowered below; throwing at once would leave this read
  // counted as still waiting.
  std::exception_ptr failure;
  try {
    TokenPair pair = co_await readPair();
    read.emplace(std::move(pair));
  } catch (...) {
    failure = std::current_exception();
  }
  // A failed read hands nothing on: the next read of the run asks the store itself.
  if (--run->queued > 0 && read) run->pair = read;
  if (failure) std::rethrow_exception(failure);
  co_return SessionSnapshot{read->access, read->refresh, revision, generation};
}

QCoro::Task<void> TokenStorage::storeStep(TokenPair pair, qint64 generation) {
  // Set when the step's turn comes, so reads queued ahead of it still report the generation of the
  // pair they read.
  storedGeneration_ = generation;
  co_await writePair(std::move(pair));
  co_await removeLegacy();
}

QCoro::Task<bool> TokenStorage::saveRefreshedStep(TokenPair renewed, TokenPair expected, qint64 expectedRevision) {
  // Two checks guard the renewal: the revision catches a save or clear called since the tokens
  // were taken, and the comparison catches a stored pair that differs from the one renewed. Either
  // mismatch returns false and leaves the record untouched.
  if (revision_ != expectedRevision) co_return false;
  const TokenPair stored = co_await readPair();
  if (stored != expected) co_return false;
  ++revision_;
  co_await writePair(std::move(renewed));
  co_await removeLegacy();
  co_return true;
}

QCoro::Task<TokenPair> TokenStorage::readPair() {
  const std::optional<QString> record = co_await store_.read(kSession);
  if (record) {
    if (auto pair = decodeRecord(*record)) co_return *pair;
    qCWarning(lcSession) << "the stored session record is not valid; it is left as it is";
    // An unreadable record is an error, not a signed-out session, and the legacy keys are not
    // tried in its place.
    throw TokenStorageError(kUnreadableSession);
  }

  // No current record: move the tokens of older versions into one, once. Only an older version
  // writes those keys, and it cannot run beside this one (the single-instance guard), so once
  // they were found empty this process does not ask for them again.
  if (legacyFoundEmpty_) co_return TokenPair{};
  // Both asked for at once, so nothing queued on the store meanwhile comes between them.
  auto accessRead = store_.read(kLegacyAccess);
  auto refreshRead = store_.read(kLegacyRefresh);
  TokenPair legacy;
  const std::optional<QString> legacyAccess = co_await std::move(accessRead);
  legacy.access = token(legacyAccess);
  const std::optional<QString> legacyRefresh = co_await std::move(refreshRead);
  legacy.refresh = token(legacyRefresh);
  // One token is enough for the move. The record is written before the old keys are removed, so a
  // failed write leaves the tokens where they were.
  if (legacy.access || legacy.refresh) {
    co_await writePair(legacy);
    co_await removeLegacy();
  } else {
    legacyFoundEmpty_ = true;
  }
  co_return legacy;
}

QCoro::Task<void> TokenStorage::writePair(TokenPair pair) {
  const QString record = encodeRecord(pair);
  co_await store_.write(kSession, record);
}

QCoro::Task<void> TokenStorage::removeLegacy() {
  const std::array keys{kLegacyAccess, kLegacyRefresh};
  for (const QString& key : keys) {
    // Each key has its own try, so a failure on the first does not spare the second. A leftover
    // key does no harm to reads, since the record written before is found first.
    try {
      co_await store_.remove(key);
    } catch (const std::exception& error) {
      qCDebug(lcSession).noquote() << "removing" << key << "failed, ignored:" << error.what();
    }
  }
}

namespace {

constexpr int kMaxDepth = 5;
// The order is the priority inside one object: "token" is taken before "accessToken" when both
// hold usable text.
constexpr std::array kAccessKeys{"token", "accessToken", "access_token", "jwt", "Token", "AccessToken"};
constexpr std::array kRefreshKeys{"refreshToken", "refresh_token", "rtoken", "RefreshToken"};

template <std::size_t N>
std::optional<QString> firstToken(const QJsonObject& object, const std::array<const char*, N>& keys) {
  for (const char* key : keys) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) continue;
    const QString text = value.toString().trimmed();
    // Blank text and the word "null" do not count as a token, and the search goes on with the next
    // key.
    if (!text.isEmpty() && text != QLatin1String("null")) return text;
  }
  return std::nullopt;
}

// Searches depth first, an object's own keys before its children, and the first hit for each token
// stays. The two may come from different levels: {"data":{"token":"a"},"refreshToken":"r"} gives r
// at depth 0 and a at depth 1. Arrays are not entered, and objects deeper than 5 are skipped.
void findTokens(const QJsonValue& node, int depth, TokenPair& found) {
  if (!node.isObject() || depth > kMaxDepth) return;
  const QJsonObject object = node.toObject();
  if (!found.access) found.access = firstToken(object, kAccessKeys);
  if (!found.refresh) found.refresh = firstToken(object, kRefreshKeys);
  for (auto it = object.begin(); it != object.end(); ++it) findTokens(it.value(), depth + 1, found);
}

}  // namespace

std::optional<TokenPair> parseSessionTokens(const QJsonValue& value) {
  TokenPair found;
  findTokens(value, 0, found);
  // A refresh token alone is not a session; an access token alone is.
  if (!found.access) return std::nullopt;
  return found;
}

}  // namespace brivel
