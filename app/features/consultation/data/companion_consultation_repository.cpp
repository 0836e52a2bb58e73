/*
 * Talks to the consultation endpoints over HTTP for one owner: online status, packages, pictures,
 * the session queue and the messages of a running session. Lists are read through get and simple
 * requests go through send; both turn a transport error or a refused envelope into an exception
 * with a text to show. Writes whose answer may get lost go through sendOnce together with a check
 * that rereads the list, queue or messages to see whether the write arrived. Some of those checks
 * are also filed under a key in doubts_, which outlives the call and so links a repeated press to
 * the earlier unsettled one.
 */
#include "app/features/consultation/data/companion_consultation_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/platform/clock.h"
#include "app/core/network/companion_identity_cache.h"
#include "app/core/network/picture_upload.h"

namespace brivel {

namespace {

const QString kSessionPath = QStringLiteral("/api/Provider/ConsultationSession");
const QString kMessagePath = QStringLiteral("/api/OnlineSessionMessage");

// The action brings its own leading slash: 42 with "/Start" gives
// "/api/Provider/ConsultationSession/42/Start".
QString sessionPath(qint64 purchaseId, const QString& action) {
  return kSessionPath + QLatin1Char('/') + QString::number(purchaseId) + action;
}

QJsonObject consultationObjectOf(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// A refused envelope ("isSuccess" exactly false) as a StateError; a missing flag is success.
void ensureConsultationSuccess(const QJsonValue& body, const QString& fallback) {
  // The comparison is strict, so null, 0 or the text "false" also pass as success, as does a body
  // that is not an object, such as a bare list.
  if (!body.isObject() || body.toObject().value(QLatin1String("isSuccess")) != QJsonValue(false)) return;
  throw StateError(ApiFailure::messageFromBody(body).value_or(fallback));
}

bool hasArabicScript(const QString& text) {
  // One character from the Arabic block, which also holds the Persian letters, is enough, so a
  // message mixing Persian and Latin text counts.
  return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

QString pictureAddressOf(const QJsonObject& o) {
  // The first key that is present wins, even if its text is empty; the later ones are then not
  // tried. An empty result tells resolvePictureUrl that there is no address.
  for (const char* key : {"url", "path", "filePath"}) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isNull() && !v.isUndefined()) return consultation_json::text(v);
  }
  return {};
}

}  // namespace

CompanionConsultationRepository::CompanionConsultationRepository(HttpClient& client, ConsultationOwner owner)
    : CompanionConsultationRepository(client, owner, Clock::system()) {}

CompanionConsultationRepository::CompanionConsultationRepository(HttpClient& client, ConsultationOwner owner, const Clock& clock)
    : client_(client), owner_(owner), clock_(clock) {}

CompanionConsultationRepository::CompanionConsultationRepository()
    : CompanionConsultationRepository(DioClient::instance().httpClient()) {}

QList<QJsonObject> CompanionConsultationRepository::listOf(const QJsonValue& body) { return consultation_json::list(body); }

namespace {

// A plain function: g++ 12 corrupts a coroutine that throws inside a catch handler.
[[noreturn]] void raiseConsultationFailure(std::exception_ptr failure, const QString& failureText) {
  // Only an HttpError is translated. Another exception, such as one thrown by a caller's check,
  // matches no handler and leaves with its own type. Rethrowing never returns normally, which is
  // what makes the noreturn promise hold.
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, failureText);
  }
}

}  // namespace

// The parameters are values because the coroutine suspends: references to a caller's temporaries
// could dangle by the time the answer arrives. After the wait only the coroutine's own copies are
// used, no members.
QCoro::Task<QJsonObject> CompanionConsultationRepository::send(QByteArray method, QString path, RequestBody body, QueryItems query,
                                                               QString failureText) {
  HttpClient& client = client_;
  HttpRequestOptions options;
  options.method = QString::fromLatin1(method);
  options.path = path;
  options.query = std::move(query);
  options.body = std::move(body);
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  try {
    response = co_await client.fetch(std::move(options));
  } catch (const HttpError& error) {
    // The clone outlives the handler, so the translated failure is thrown below, outside the catch
    // block, for the compiler reason given above.
    failed = error.clone();
  }
  if (failed) throw ApiFailure::fromDio(*failed, failureText);
  ensureConsultationSuccess(response->data, failureText);
  const QJsonObject whole = consultationObjectOf(response->data);
  const QJsonValue data = whole.value(QLatin1String("data"));
  // Callers get the inner object when there is one, else the whole envelope: {"data": {"id": 5}}
  // gives {"id": 5}, but {"isSuccess": true, "data": 5} comes back unchanged. A caller that needs
  // certain fields must therefore check for them.
  co_return data.isObject() ? data.toObject() : whole;
}

// Like send, but settledWrite can use `holds` to find out whether a write without an answer took
// effect. An empty result means the write is settled without a reply body, so callers must supply
// their own result; a failure is still thrown.
QCoro::Task<std::optional<QJsonObject>> CompanionConsultationRepository::sendOnce(QByteArray method, QString path, RequestBody body, QueryItems query,
                                                                                  QString failureText, std::function<QCoro::Task<bool>()> holds,
                                                                                  SettledWriteDoubt doubt) {
  HttpClient& client = client_;
  HttpRequestOptions options;
  options.method = QString::fromLatin1(method);
  options.path = path;
  options.query = std::move(query);
  options.body = std::move(body);
  std::optional<HttpResponse> response;
  std::exception_ptr failed;
  try {
    // Named: g++ 12 destroys a closure made inside a co_await expression twice.
    std::function<QCoro::Task<HttpResponse>()> send = [&client, options]() { return client.fetch(options); };
    response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  } catch (...) {
    // Catches everything, unlike send, because `holds` runs requests and parsing of its own and
    // can fail with other types than HttpError.
    failed = std::current_exception();
  }
  if (failed) raiseConsultationFailure(failed, failureText);
  if (!response) co_return std::nullopt;
  ensureConsultationSuccess(response->data, failureText);
  const QJsonObject whole = consultationObjectOf(response->data);
  const QJsonValue data = whole.value(QLatin1String("data"));
  co_return data.isObject() ? data.toObject() : whole;
}

// Returns the whole body, not the inner "data" as send does, because the list readers take the
// envelope themselves.
QCoro::Task<QJsonValue> CompanionConsultationRepository::get(QString path, QueryItems query) {
  HttpClient& client = client_;
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  try {
    response = co_await client.get(path, std::move(query));
  } catch (const HttpError& error) {
    failed = error.clone();
  }
  if (failed) throw ApiFailure::fromDio(*failed, kReadFailed);
  ensureConsultationSuccess(response->data, kReadFailed);
  co_return response->data;
}

// --- Online status -------------------------------------------------------------------------------

QCoro::Task<qint64> CompanionConsultationRepository::companionId() {
  // Another kind of owner already carries its id. A companion's id is looked up on first need and
  // then kept in companionId_ for later calls.
  if (owner_.kind != ConsultationOwnerKind::companion) co_return owner_.id;
  if (companionId_ >= 1) co_return companionId_;
  CompanionIdentityCache cache;
  const int id = co_await fetchCurrentCompanionId(client_, cache);
  // Thrown before the id is stored, so a failed lookup is not remembered and the next call asks
  // again.
  if (id <= 0) throw ConsultationOnlineDenied(kNoCentre);
  companionId_ = id;
  co_return id;
}

// Reads and writes the status through one path: a write sends the id and flag as a PUT body, a
// read sends the id in the query and ignores `online`. It does its own envelope check instead of
// using get or send, because a refusal here must surface as ConsultationOnlineDenied, apart from a
// transport failure.
QCoro::Task<QJsonObject> CompanionConsultationRepository::sendOnline(bool write, bool online) {
  const qint64 id = co_await companionId();
  HttpClient& client = client_;
  const QString key = owner_.onlineIdKey();
  const QString path = owner_.onlinePath();
  const QString fallback = write ? QStringLiteral("تغییر وضعیت آنلاین انجام نشد.") : kReadFailed;
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  // Built before the wait: a braced list inside a co_await trips GCC.
  QJsonObject body = QJsonObject{{key, id}, {QStringLiteral("online"), online}};
  QueryItems query;
  query.append({key, QString::number(id)});
  try {
    if (write)
      response = co_await client.put(path, QJsonValue(body));
    else
      response = co_await client.get(path, query);
  } catch (const HttpError& error) {
    failed = error.clone();
  }
  if (failed) throw ApiFailure::fromDio(*failed, fallback);
  const QJsonObject reply = consultationObjectOf(response->data);
  if (reply.value(QLatin1String("isSuccess")) == QJsonValue(false)) {
    const QString message = ApiFailure::messageFromBody(reply).value_or(QString());
    // The server's message is shown only when it has Arabic script; a refusal saying "Forbidden",
    // or one without a message, becomes kNoMembership.
    throw ConsultationOnlineDenied(hasArabicScript(message) ? message : kNoMembership);
  }
  co_return consultationObjectOf(reply.value(QLatin1String("data")));
}

QCoro::Task<ConsultationOnlineStatus> CompanionConsultationRepository::onlineStatus() {
  co_return consultation_json::onlineStatus(co_await sendOnline(false, false));
}

QCoro::Task<ConsultationOnlineStatus> CompanionConsultationRepository::setOnline(bool online) {
  co_return consultation_json::onlineStatus(co_await sendOnline(true, online));
}

// --- Packages ----------------------------------------------------------------------------------

QCoro::Task<QList<ConsultationPackage>> CompanionConsultationRepository::loadPackages() {
  const QJsonValue body = co_await get(owner_.packagePath(), owner_.packageQuery());
  QList<ConsultationPackage> out;
  for (const QJsonObject& o : listOf(body))
    if (consultation_json::channelOf(o)) out.append(consultation_json::package(o));
  // Orders by channel id, then sort order, then duration. Within one channel, (1, 30 min) comes
  // before (1, 60 min), and both before (2, 15 min). Full ties keep the order of the reply because
  // the sort is stable.
  std::stable_sort(out.begin(), out.end(), [](const ConsultationPackage& a, const ConsultationPackage& b) {
    const auto key = [](const ConsultationPackage& p) { return std::tuple(consultationChannelId(p.channel), p.sortOrder, p.durationMinutes); };
    return key(a) < key(b);
  });
  co_return out;
}

QCoro::Task<ConsultationPackage> CompanionConsultationRepository::savePackage(ConsultationPackage package) {
  // Checked before a request is built, so an invalid package never reaches the server or leaves a
  // doubt behind.
  if (const std::optional<QString> broken = package.validate()) throw StateError(*broken);
  // Named first: a temporary inside the co_await expression is destroyed twice by this compiler.
  RequestBody body = RawBody{package.toJson(), QStringLiteral("application/json")};
  // A lost answer: the package as sent is looked for in the list (a new one by name, channel,
  // duration and price, and adopted).
  std::optional<ConsultationPackage> found;
  // `found` is captured by reference and lives in this coroutine's frame, so the check may run
  // only while savePackage is still waiting. The package itself is copied into the closure.
  std::function<QCoro::Task<bool>()> holds = [this, package, &found]() -> QCoro::Task<bool> {
    const QList<ConsultationPackage> all = co_await loadPackages();
    for (const ConsultationPackage& p : all) {
      // An edit counts as arrived when the row with its id shows the values sent: for a price
      // changed from 100 to 120, a list still showing 100 gives false. A new package has no id to
      // look for yet, so its fields must identify it.
      const bool same = package.id > 0 ? p.id == package.id && p.name == package.name && p.price == package.price &&
                                             p.durationMinutes == package.durationMinutes && p.active == package.active
                                       : p.name == package.name && p.channel == package.channel && p.price == package.price &&
                                             p.durationMinutes == package.durationMinutes;
      if (same) {
        found = p;
        co_return true;
      }
    }
    co_return false;
  };
  // Only a new package gets a key, made of its name and channel id, so that pressing save again
  // after a lost answer is recognised as the same creation. An edit names its row by id and passes
  // an empty doubt.
  const QString key = package.id > 0 ? QString() : QStringLiteral("package/") + package.name + QLatin1Char('/') +
                                                       QString::number(consultationChannelId(package.channel));
  SettledWriteDoubt doubt = key.isEmpty() ? SettledWriteDoubt{} : SettledWriteDoubt{&doubts_, key};
  const std::optional<QJsonObject> answered =
      co_await sendOnce(package.id > 0 ? QByteArrayLiteral("PUT") : QByteArrayLiteral("POST"), owner_.packagePath(), std::move(body),
                        owner_.packageQuery(), QStringLiteral("ذخیره\u200cی پکیج انجام نشد."), std::move(holds), std::move(doubt));
  // Settled without a reply: the row found in the list is preferred because it carries the
  // server's id.
  if (!answered) co_return found.value_or(package);
  const QJsonObject data = *answered;
  const QJsonValue id = data.value(QLatin1String("id"));
  const QJsonValue channel = data.value(QLatin1String("channelId"));
  // sendOnce may hand back the envelope itself, so the reply is read as a package only when it has
  // both an id and a channel; otherwise the package is returned as sent.
  if (!id.isNull() && !id.isUndefined() && !channel.isNull() && !channel.isUndefined()) co_return consultation_json::package(data);
  co_return package;
}

QCoro::Task<void> CompanionConsultationRepository::deletePackage(ConsultationPackage package) {
  QueryItems query = owner_.packageQuery();
  query.append({QStringLiteral("id"), QString::number(package.id)});
  // A lost answer: gone from the list is done.
  std::function<QCoro::Task<bool>()> gone = [this, id = package.id]() -> QCoro::Task<bool> {
    const QList<ConsultationPackage> all = co_await loadPackages();
    // An empty list also confirms the deletion, since none_of is true for no elements.
    co_return std::none_of(all.cbegin(), all.cend(), [id](const ConsultationPackage& p) { return p.id == id; });
  };
  co_await sendOnce(QByteArrayLiteral("DELETE"), owner_.packagePath(), RequestBody(), std::move(query), QStringLiteral("حذف پکیج انجام نشد."), std::move(gone));
}

// A group is stored as one package per channel, so saving it takes several requests with no
// transaction around them. The order is: build, validate, save one by one, then delete the dropped
// channels. It stops at the first failure and reports what had already gone through.
QCoro::Task<void> CompanionConsultationRepository::saveGroup(std::optional<ConsultationPackageGroup> edited, ConsultationGroupDraft draft) {
  if (draft.prices.isEmpty()) throw StateError(QStringLiteral("حداقل یک روش مشاوره را قیمت\u200cگذاری کنید."));
  QList<ConsultationPackage> built;
  for (auto it = draft.prices.cbegin(); it != draft.prices.cend(); ++it) {
    ConsultationPackage p;
    // A channel the group already had reuses its package id, so savePackage updates that row; a
    // newly priced channel keeps the default id and is created.
    if (edited)
      if (const auto old = edited->packages.constFind(it.key()); old != edited->packages.constEnd()) p.id = old->id;
    p.name = draft.name;
    p.durationMinutes = draft.durationMinutes;
    p.description = draft.description;
    p.pictureId = draft.pictureId;
    p.active = draft.active;
    p.channel = it.key();
    p.price = it.value();
    built.append(p);
  }
  // The whole set is checked before the first request; otherwise a missing price on the third
  // channel would show up after two had been saved.
  for (const ConsultationPackage& p : built) {
    if (p.price < 1) throw StateError(QStringLiteral("برای «") + consultationChannelLabel(p.channel) + QStringLiteral("» قیمت وارد کنید."));
    if (const std::optional<QString> broken = p.validate()) throw StateError(*broken);
  }

  QList<ConsultationPackage> saved;
  QList<ConsultationChannel> deleted;
  std::exception_ptr stopped;
  for (const ConsultationPackage& p : built) {
    try {
      saved.append(co_await savePackage(p));
    } catch (...) {
      stopped = std::current_exception();
    }
    if (stopped) break;
  }
  if (!stopped && edited) {
    // Deletions wait until the saves have succeeded, so a failed save leaves the old channels in
    // place. Editing a group from channels A and B to A and C saves A and C, then deletes B.
    for (const ConsultationPackage& old : edited->members()) {
      if (draft.prices.contains(old.channel)) continue;
      try {
        co_await deletePackage(old);
        deleted.append(old.channel);
      } catch (...) {
        stopped = std::current_exception();
      }
      if (stopped) break;
    }
  }
  if (!stopped) co_return;
  // With nothing confirmed as changed, the original exception goes out with its own type. After
  // partial progress the caller gets ConsultationGroupSaveError instead, whose two lists tell
  // which channels are already saved or deleted.
  if (saved.isEmpty() && deleted.isEmpty()) std::rethrow_exception(stopped);
  QString message;
  try {
    std::rethrow_exception(stopped);
  } catch (const StateError& e) {
    message = e.message();
  } catch (...) {
    message = errorText(std::current_exception());
  }
  throw ConsultationGroupSaveError(message, saved, deleted, stopped);
}

QCoro::Task<void> CompanionConsultationRepository::setGroupActive(ConsultationPackageGroup group, bool active) {
  // Works on copies, one request after another. A failure ends the loop and leaves the earlier
  // packages switched; packages already in the wanted state send nothing, so a repeat with a
  // freshly loaded group covers just the rest.
  for (ConsultationPackage p : group.members()) {
    if (p.active == active) continue;
    p.active = active;
    co_await savePackage(p);
  }
}

QCoro::Task<void> CompanionConsultationRepository::deleteGroup(ConsultationPackageGroup group) {
  // Stops at the first failure; packages deleted before it stay deleted.
  for (const ConsultationPackage& p : group.members()) co_await deletePackage(p);
}

QCoro::Task<std::optional<QString>> CompanionConsultationRepository::resolvePictureUrl(qint64 pictureId) {
  HttpClient& client = client_;
  std::optional<HttpResponse> response;
  // A picture is optional here, so a failed request of whatever kind ends as "no address" instead
  // of an exception.
  try {
    response = co_await client.get(QStringLiteral("/api/Common/Picture/") + QString::number(pictureId));
  } catch (...) {
  }
  if (!response) co_return std::nullopt;
  const QJsonObject body = consultationObjectOf(response->data);
  const QJsonObject data = consultationObjectOf(body.value(QLatin1String("data")));
  // The address may sit under "data" or at the top level, so the body itself is searched when
  // "data" is missing or empty.
  const QString path = pictureAddressOf(data.isEmpty() ? body : data);
  if (path.isEmpty()) co_return std::nullopt;
  co_return DioClient::fileUrl(path);
}

QCoro::Task<int> CompanionConsultationRepository::uploadPicture(QByteArray bytes, QString fileName) {
  // The namespace is needed: the plain name would find this member function, which hides the free
  // one.
  const int id = co_await brivel::uploadPicture(client_, QUrl(), std::move(bytes), std::move(fileName));
  co_return id;
}

// --- Queue -------------------------------------------------------------------------------------

QCoro::Task<QList<ConsultationSessionRow>> CompanionConsultationRepository::loadSessions() {
  const Clock& clock = clock_;
  const QJsonValue body = co_await get(kSessionPath);
  // Read once, right after the answer arrives, so that all rows are built against the same receive
  // time.
  const QDateTime receivedAt = clock.now();
  co_return consultation_json::sessionRows(body, receivedAt);
}

QCoro::Task<ConsultationWindow> CompanionConsultationRepository::openSession(qint64 purchaseId, QString action, QString failureText) {
  const Clock& clock = clock_;
  const QJsonObject data = co_await send(QByteArrayLiteral("POST"), sessionPath(purchaseId, action), RequestBody(), QueryItems(), failureText);
  const std::optional<ConsultationWindow> window = consultation_json::window(data, clock.now());
  // A successful reply without a readable window is no use for entering, so it fails with the same
  // text as a refused request.
  if (!window) throw StateError(failureText);
  co_return *window;
}

// Reads the whole queue and picks the row. An empty result means the purchase is not in the queue,
// which the callers judge differently: start and assign take it as not done, complete as done. A
// failed read throws instead, so it cannot be mistaken for a missing row.
QCoro::Task<std::optional<ConsultationSessionRow>> CompanionConsultationRepository::sessionRow(qint64 purchaseId) {
  const QList<ConsultationSessionRow> rows = co_await loadSessions();
  for (const ConsultationSessionRow& row : rows)
    if (row.id == purchaseId) co_return row;
  co_return std::nullopt;
}

QCoro::Task<ConsultationWindow> CompanionConsultationRepository::start(qint64 purchaseId) {
  const Clock& clock = clock_;
  const QString failureText = QStringLiteral("شروع جلسه انجام نشد.");
  // A lost answer: a session the queue shows in progress was started, and is entered.
  // Named: g++ 12 destroys a closure made inside a co_await expression twice.
  std::function<QCoro::Task<bool>()> started = [this, purchaseId]() -> QCoro::Task<bool> {
    const std::optional<ConsultationSessionRow> row = co_await sessionRow(purchaseId);
    co_return row && row->status == ConsultationStatus::active;
  };
  const std::optional<QJsonObject> data = co_await sendOnce(QByteArrayLiteral("POST"), sessionPath(purchaseId, QStringLiteral("/Start")), RequestBody(),
                                                            QueryItems(), failureText, std::move(started));
  // A start settled through the queue has no reply body to take a window from, so the Enter
  // request supplies it.
  if (!data) co_return co_await enter(purchaseId);
  const std::optional<ConsultationWindow> window = consultation_json::window(*data, clock.now());
  if (!window) throw StateError(failureText);
  co_return *window;
}

QCoro::Task<ConsultationWindow> CompanionConsultationRepository::enter(qint64 purchaseId) {
  // Not a coroutine itself: it hands over the task of openSession, which takes its texts by value,
  // so these temporaries may end here.
  return openSession(purchaseId, QStringLiteral("/Enter"), QStringLiteral("ورود به جلسه انجام نشد."));
}

QCoro::Task<QJsonObject> CompanionConsultationRepository::complete(qint64 purchaseId) {
  // A lost answer: completed, or gone from the queue, is done; a press after an unsettled one
  // reads before it sends.
  std::function<QCoro::Task<bool>()> completed = [this, purchaseId]() -> QCoro::Task<bool> {
    const std::optional<ConsultationSessionRow> row = co_await sessionRow(purchaseId);
    co_return !row || row->status == ConsultationStatus::completed;
  };
  SettledWriteDoubt doubt{&doubts_, QStringLiteral("complete/") + QString::number(purchaseId)};
  const std::optional<QJsonObject> data = co_await sendOnce(QByteArrayLiteral("POST"), sessionPath(purchaseId, QStringLiteral("/Complete")), RequestBody(),
                                                            QueryItems(), QStringLiteral("تکمیل مشاوره انجام نشد."), std::move(completed), std::move(doubt));
  // When the queue settled it there is no reply, and the caller gets a minimal object such as
  // {"purchaseId": 42}; other fields must be treated as optional.
  co_return data.value_or(QJsonObject{{QStringLiteral("purchaseId"), purchaseId}});
}

QCoro::Task<QJsonObject> CompanionConsultationRepository::assign(qint64 purchaseId, std::optional<qint64> targetUserId) {
  QueryItems query;
  if (targetUserId) query.append({QStringLiteral("targetUserId"), QString::number(*targetUserId)});
  // A lost answer: the queue names the asked agent (none when unassigned).
  std::function<QCoro::Task<bool>()> assigned = [this, purchaseId, targetUserId]() -> QCoro::Task<bool> {
    const std::optional<ConsultationSessionRow> row = co_await sessionRow(purchaseId);
    if (!row) co_return false;
    QString expected;
    // The row names its agent by text, not by id, so the id is first translated through the row's
    // own agent list. If user 7 is listed as "Agent A", the assignment holds once agentName reads
    // "Agent A"; if 7 is not listed, it counts as not done. Without a target the expected name
    // stays empty, so only a blank agentName confirms.
    if (targetUserId) {
      const auto agent = std::find_if(row->agents.cbegin(), row->agents.cend(), [&](const ConsultationAgent& a) { return a.userId == *targetUserId; });
      if (agent == row->agents.cend()) co_return false;
      expected = agent->fullName;
    }
    co_return row->agentName.trimmed() == expected.trimmed();
  };
  const std::optional<QJsonObject> data = co_await sendOnce(QByteArrayLiteral("POST"), sessionPath(purchaseId, QStringLiteral("/Assign")), RequestBody(),
                                                            std::move(query), QStringLiteral("تخصیص مشاوره انجام نشد."), std::move(assigned));
  co_return data.value_or(QJsonObject{{QStringLiteral("purchaseId"), purchaseId}});
}

QCoro::Task<std::optional<QList<ConsultationPetProfile>>> CompanionConsultationRepository::loadPetProfiles(qint64 purchaseId) {
  std::optional<QJsonValue> body;
  try {
    body = co_await get(sessionPath(purchaseId, QStringLiteral("/Pets")));
  } catch (...) {
  }
  // Empty optional and empty list differ: the first means the profiles could not be read, the
  // second that no usable one was sent.
  if (!body) co_return std::nullopt;
  QList<ConsultationPetProfile> profiles;
  for (const QJsonObject& o : listOf(*body))
    if (consultation_json::integer(o.value(QLatin1String("userPetId"))) >= 1) profiles.append(consultation_json::petProfile(o));
  co_return profiles;
}

// --- Running session ---------------------------------------------------------------------------

QCoro::Task<void> CompanionConsultationRepository::ensureCallable(qint64 onlineSessionId) {
  const QJsonObject data = co_await send(QByteArrayLiteral("GET"), QStringLiteral("/api/OnlineSession/") + QString::number(onlineSessionId),
                                         RequestBody(), QueryItems(), QStringLiteral("جلسه پیدا نشد."));
  const QDateTime expire = consultation_json::date(data.value(QLatin1String("expireDate")));
  const QDateTime now = consultation_json::date(data.value(QLatin1String("serverNow")));
  // Both times come from the server, so a wrong device clock does not matter. Expiry at 10:00 with
  // serverNow 10:00 already counts as expired. If either date is missing or unreadable, the check
  // lets the call go on.
  if (expire.isValid() && now.isValid() && expire <= now) throw StateError(kExpired);
}

QCoro::Task<QList<ConsultationMessage>> CompanionConsultationRepository::loadMessages(qint64 onlineSessionId,
                                                                                        std::optional<qint64> afterMessageId) {
  QueryItems query{{QStringLiteral("onlineSessionId"), QString::number(onlineSessionId)},
                   {QStringLiteral("PageSize"), QString::number(kMessagePage)}};
  if (afterMessageId) query.append({QStringLiteral("afterMessageId"), QString::number(*afterMessageId)});
  const QJsonValue body = co_await get(kMessagePath, std::move(query));
  QList<ConsultationMessage> out;
  for (const QJsonObject& o : listOf(body)) out.append(consultation_json::message(o));
  // Ascending ids are relied on by sendMessage, which takes the last row's id as the start of the
  // next page.
  std::stable_sort(out.begin(), out.end(), [](const ConsultationMessage& a, const ConsultationMessage& b) { return a.id < b.id; });
  co_return out;
}

QCoro::Task<QJsonObject> CompanionConsultationRepository::markRead(qint64 onlineSessionId, qint64 lastMessageId) {
  return send(QByteArrayLiteral("PUT"), kMessagePath + QStringLiteral("/Read"),
              QJsonValue(QJsonObject{{QStringLiteral("onlineSessionId"), onlineSessionId}, {QStringLiteral("lastMessageId"), lastMessageId}}), {},
              QStringLiteral("ثبت خوانده\u200cشدن انجام نشد."));
}

QCoro::Task<void> CompanionConsultationRepository::sendMessage(qint64 onlineSessionId, QString content, std::optional<qint64> lastKnownId) {
  const QString text = content.trimmed();
  if (text.isEmpty()) co_return;
  // Measured after trimming and in UTF-16 units, so an emoji outside the basic plane counts as
  // two.
  if (text.size() > kMessageLimit) throw StateError(kTooLong);
  // The same trimmed text in the same session is taken as the same message, which is how a retry
  // finds the earlier try.
  const QString key = QStringLiteral("message/") + QString::number(onlineSessionId) + QLatin1Char('/') + text;
  // A retry looks after the same id as the try whose answer was lost.
  if (doubts_.contains(key)) {
    // Say the first try went out after id 100 and was stored as 101, and the caller has since
    // loaded 101. Searching after the caller's newer id would miss the message and send it twice;
    // the remembered 100 finds it. An invalid memo means the first try had no last known id.
    const QVariant first = doubts_.memo(key);
    lastKnownId = first.isValid() ? std::optional<qint64>(first.toLongLong()) : std::nullopt;
  }
  const QJsonObject body{{QStringLiteral("onlineSessionId"), onlineSessionId},
                         {QStringLiteral("content"), text},
                         {QStringLiteral("imageUrl"), QJsonValue::Null},
                         {QStringLiteral("imageThumbnailUrl"), QJsonValue::Null}};
  // The pages after the last known id (oldest first), up to the newest.
  std::function<QCoro::Task<bool>()> holds = [this, onlineSessionId, lastKnownId, text]() -> QCoro::Task<bool> {
    std::optional<qint64> after = lastKnownId;
    // Walks forward page by page, at most kMessageReadPages times. A page shorter than
    // kMessagePage is the newest one, so the search ends there with no match; a full page moves
    // `after` to its last id. The text must also be the sender's own, since the other side may
    // have written the same words.
    for (int page = 0; page < kMessageReadPages; ++page) {
      const QList<ConsultationMessage> rows = co_await loadMessages(onlineSessionId, after);
      if (std::any_of(rows.cbegin(), rows.cend(), [&](const ConsultationMessage& m) { return m.isMine && m.content.trimmed() == text; }))
        co_return true;
      if (rows.size() < kMessagePage) co_return false;
      after = rows.last().id;
    }
    co_return false;
  };
  // The memo stores the starting id beside the key, where the lookup above reads it on a retry; no
  // id is stored as an invalid QVariant.
  SettledWriteDoubt doubt{&doubts_, key, lastKnownId ? QVariant(*lastKnownId) : QVariant()};
  RequestBody sent = QJsonValue(body);
  // The reply is dropped, so a normal return says only that the message was accepted or found; its
  // id has to come from loadMessages.
  co_await sendOnce(QByteArrayLiteral("POST"), kMessagePath, std::move(sent), QueryItems(), QStringLiteral("ارسال پیام انجام نشد."), std::move(holds),
                    std::move(doubt));
}

}  // namespace brivel
