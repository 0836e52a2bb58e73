#include "app/features/operator/data/operator_repository.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

#include "app/core/map/data/reserve_address_loader.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/reserves/data/operator_pet_records.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"
#include "app/features/auth/data/auth_api.h"
#include "app/features/companion/data/companion_pansion_repository.h"

namespace brivel {
namespace {

const QString kReservePath = OperatorRepository::kReservePath;
const QString kReportRefused = QStringLiteral("ثبت گزارش اپراتور انجام نشد.");
const QString kReportFailed = QStringLiteral("خطا در ثبت اطلاعات در سرور.");
const QString kAccountFailed = QStringLiteral("دریافت حساب انجام نشد.");
const QString kSaveFailed = QStringLiteral("ذخیره‌ی حساب انجام نشد.");
const QString kPasswordFailed = QStringLiteral("تغییر رمز انجام نشد.");
const QString kAddRefused = QStringLiteral("ثبت پرونده پت انجام نشد.");
const QString kAddFailed = QStringLiteral("خطا در ثبت پرونده پزشکی پت.");

QJsonObject asMap(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// Plain function: g++ 12 corrupts a coroutine that throws inside a catch handler. A request's
// failure becomes an ApiFailure with `fallback`; anything else (a StateError of an unknown
// outcome, an ApiFailure) passes unchanged.
[[noreturn]] void raiseWriteFailure(std::exception_ptr failure, const QString& fallback) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, fallback);
  }
}

// A sign-in that tells nothing about the password: no answer, or the server's own failure.
bool signInUnread(const HttpError& error) {
  const std::optional<int> status = error.statusCode();
  return !status || *status >= 500;
}

bool refused(const HttpResponse& response) {
  return response.data.isObject() && response.data.toObject().value(QStringLiteral("isSuccess")) == QJsonValue(false);
}

// A reserve's sort key: its creation, else its reserve time, in milliseconds; none for neither.
std::optional<qint64> sortKeyOf(const OperatorReserveItem& item) {
  const std::optional<QDateTime>& at = item.createdAt ? item.createdAt : item.reserveDate;
  return at ? std::optional<qint64>(at->toMSecsSinceEpoch()) : std::nullopt;
}

std::vector<std::optional<qint64>> sortKeys(const QList<OperatorReserveItem>& items) {
  std::vector<std::optional<qint64>> keys;
  keys.reserve(size_t(items.size()));
  for (const OperatorReserveItem& item : items) keys.push_back(sortKeyOf(item));
  return keys;
}

// Newest first; undated after dated; the larger id first among equals.
bool sortsBefore(const std::optional<qint64>& a, const std::optional<qint64>& b, qint64 idA, qint64 idB) {
  if (a && b && *a != *b) return *a > *b;
  if (bool(a) != bool(b)) return bool(a);
  return idA > idB;
}

// A braced list inside a coroutine trips g++ 12, so the candidates are read here.
std::optional<QString> pictureUrlOf(const QJsonObject& record, const QJsonObject& file) {
  for (const QJsonValue& candidate :
       {record.value(QStringLiteral("url")), record.value(QStringLiteral("path")), record.value(QStringLiteral("filePath")),
        file.value(QStringLiteral("url")), file.value(QStringLiteral("path")), file.value(QStringLiteral("filePath"))}) {
    const QString text = jsonText(candidate);
    if (!text.isEmpty()) return DioClient::fileUrl(text);
  }
  return std::nullopt;
}

}  // namespace

OperatorRepository::OperatorRepository(HttpClient& client, TokenStorage* tokens, QUrl fileHost)
    : client_(client), tokens_(tokens), fileHost_(std::move(fileHost)) {}
OperatorRepository::~OperatorRepository() = default;

ReserveAddressLoader& OperatorRepository::addressLoader() {
  if (!addressLoader_) addressLoader_ = std::make_unique<ReserveAddressLoader>(client_, kReservePath);
  return *addressLoader_;
}

QCoro::Task<std::optional<OperatorReserveItem>> OperatorRepository::loadReserve(qint64 id) {
  std::optional<OperatorReserveItem> item;
  try {
    const HttpResponse response = co_await client_.get(kReservePath + QLatin1Char('/') + QString::number(id));
    const QJsonObject reply = asMap(response.data);
    if (reply.value(QStringLiteral("isSuccess")) != QJsonValue(false)) {
      const QJsonObject data = asMap(reply.value(QStringLiteral("data")));
      if (!data.isEmpty()) item = co_await toReserveItem(data);
    }
  } catch (...) {
    // The callers show their own message for a reserve they cannot read.
  }
  co_return item;
}

QCoro::Task<OperatorReserveItem> OperatorRepository::toReserveItem(QJsonObject row) {
  OperatorReserveSources sources;
  OperatorReserveItem item = OperatorReserveItem::read(row, sources);
  QCoro::Task<OperatorReserveLookups> lookups = lookupsFor(sources, row);
  const OperatorReserveLookups found = co_await std::move(lookups);
  item.applyLookups(found, sources);
  co_return item;
}

QCoro::Task<OperatorReserveLookups> OperatorRepository::lookupsFor(OperatorReserveSources sources, QJsonObject row) {
  OperatorReserveLookups found;
  if (sources.slotId != 0) {
    if (const std::optional<ReserveTimeSlot> slot = co_await addressLoader().timeSlot(sources.slotId)) {
      found.slotStart = slot->start;
      found.slotEnd = slot->end;
    }
  }
  if (!sources.pet.url) found.petPictureUrl = co_await resolvePictureUrl(sources.pet.id);
  if (!sources.booker.url) found.bookerPictureUrl = co_await resolvePictureUrl(sources.booker.id);
  if (!sources.service.url) found.servicePictureUrl = co_await resolvePictureUrl(sources.service.id);
  found.addressInfo = co_await addressLoader().load(row, sources.atCustomerPlace, sources.bookerMap);
  // The packages' pictures are asked for together; tasks start when they are made.
  std::vector<QCoro::Task<std::optional<QString>>> pending;
  for (const OperatorPictureSource& source : sources.packages)
    pending.push_back(resolvePictureUrl(source.url ? std::nullopt : source.id));
  for (auto& task : pending) found.packagePictureUrls.append(co_await std::move(task));
  co_return found;
}

QCoro::Task<std::optional<QString>> OperatorRepository::resolvePictureUrl(std::optional<qint64> id) {
  if (!id || *id < 1) co_return std::nullopt;
  std::shared_ptr<PictureLookup> lookup = pictures_.value(*id);
  if (!lookup) {
    // A failed look-up is kept too: one request per id for the repository's life.
    lookup = PictureLookup::start(fetchPicture(*id));
    pictures_.insert(*id, lookup);
  }
  co_return co_await lookup->wait();
}

QCoro::Task<std::optional<QString>> OperatorRepository::fetchPicture(qint64 id) {
  std::optional<HttpResponse> response;
  try {
    response = co_await client_.get(QStringLiteral("/api/Common/Picture/") + QString::number(id));
  } catch (...) {
  }
  if (!response) co_return std::nullopt;
  const QJsonObject reply = asMap(response->data);
  const QJsonObject data = asMap(reply.value(QStringLiteral("data")));
  const QJsonObject record = data.isEmpty() ? reply : data;
  const QJsonObject file = asMap(record.value(QStringLiteral("file")));
  co_return pictureUrlOf(record, file);
}

QCoro::Task<QList<QJsonObject>> OperatorRepository::allPages(QString path, QueryItems query) {
  co_return co_await loadOperatorPageRows(client_, std::move(path), std::move(query));
}

QCoro::Task<QList<OperatorPetRecord>> OperatorRepository::loadPetRecordsStrict(qint64 userPetId) {
  // Without a pet nothing is asked: the list without "UserPetId" is every pet's.
  if (userPetId < 1) co_return QList<OperatorPetRecord>();
  co_return co_await loadOperatorPetRecords(client_, userPetId);
}

QCoro::Task<QList<OperatorPetRecord>> OperatorRepository::loadPetRecords(qint64 userPetId) {
  QList<OperatorPetRecord> records;
  try {
    records = co_await loadPetRecordsStrict(userPetId);
  } catch (...) {
    records.clear();
  }
  co_return records;
}

namespace {

// The one text a record is stored as: the title, and after a blank line the description.
QString petRecordName(const QString& title, const QString& description) {
  QString name = title.trimmed();
  if (const QString detail = description.trimmed(); !detail.isEmpty()) name += QStringLiteral("\n\n") + detail;
  return name;
}

}  // namespace

QCoro::Task<void> OperatorRepository::postPetRecord(qint64 userPetId, QString title, QString description) {
  if (userPetId <= 0) throw ApiFailure(kNoPet, QStringLiteral("POST"), kOperatorPetRecordsPath);
  // Built before the await: g++ 12 mishandles a braced temporary inside a co_await expression.
  const QJsonValue body(QJsonObject{{QStringLiteral("userPetId"), userPetId}, {QStringLiteral("name"), petRecordName(title, description)}});
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = co_await client_.post(kOperatorPetRecordsPath, body);
  } catch (const HttpError&) {
    failure = std::current_exception();
  }
  if (failure) raiseWriteFailure(failure, kAddFailed);
  if (refused(response)) throw ApiFailure::fromResponse(response, kAddRefused);
}

QCoro::Task<void> OperatorRepository::addPetRecord(qint64 userPetId, QString title, QString description) {
  if (userPetId <= 0) throw ApiFailure(kNoPet, QStringLiteral("POST"), kOperatorPetRecordsPath);
  const QString name = petRecordName(title, description);
  const QString key = QStringLiteral("record/%1/").arg(userPetId) + name;
  // What the pet's file held before this record went out: a lost answer is settled by a record of
  // this text newer than all of them. A retry keeps the first try's. Without that read (it
  // failed), any record of this text settles it, as the consultation sheet counts.
  std::optional<qint64> knownTop;
  if (doubts_.contains(key)) {
    if (const QVariant memo = doubts_.memo(key); memo.isValid()) knownTop = memo.toLongLong();
  } else {
    std::optional<QList<OperatorPetRecord>> before;
    try {
      before = co_await loadPetRecordsStrict(userPetId);
    } catch (...) {
    }
    if (before) {
      knownTop = 0;
      for (const OperatorPetRecord& record : *before) knownTop = std::max(*knownTop, record.id);
    }
  }
  HttpClient& client = client_;
  const QJsonValue body(QJsonObject{{QStringLiteral("userPetId"), userPetId}, {QStringLiteral("name"), name}});
  // Named: g++ 12 destroys a closure made inside a co_await expression twice.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.post(kOperatorPetRecordsPath, body); };
  std::function<QCoro::Task<bool>()> holds = [this, userPetId, name, knownTop]() -> QCoro::Task<bool> {
    const QList<OperatorPetRecord> after = co_await loadPetRecordsStrict(userPetId);
    for (const OperatorPetRecord& record : after) {
      const QString text = record.description.isEmpty() ? record.title : record.title + QStringLiteral("\n\n") + record.description;
      if (record.id > knownTop.value_or(0) && text == name) co_return true;
    }
    co_return false;
  };
  const QVariant memo = knownTop ? QVariant(*knownTop) : QVariant();
  co_await write(std::move(send), std::move(holds), key, kAddRefused, kAddFailed, memo);
}

QCoro::Task<void> OperatorRepository::write(std::function<QCoro::Task<HttpResponse>()> send, std::function<QCoro::Task<bool>()> holds,
                                            QString key, QString refusedText, QString failed, QVariant memo) {
  SettledWriteDoubt doubt{&doubts_, key, memo};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raiseWriteFailure(failure, failed);
  if (response && refused(*response)) throw ApiFailure::fromResponse(*response, refusedText);
}

// --- The desk -------------------------------------------------------------------------------

QCoro::Task<CompanionIdentity> OperatorRepository::loadIdentity() {
  AuthApi api(client_);
  const QJsonObject user = co_await api.fetchCurrentUser();
  const qint64 companionId = jsonInteger(user, {"companionId", "CompanionId"}).value_or(0);
  if (companionId < 1) co_return placeholderIdentity();
  const QJsonObject centre = (co_await api.fetchCompanionIdentity(companionId)).value_or(QJsonObject());
  CompanionIdentity identity;
  identity.name = jsonText(centre, {"name", "title"}, QStringLiteral("کلینیک من"));
  if (const QString picture = jsonText(centre.value(AuthApi::kResolvedImageUrl)); !picture.isEmpty()) identity.pictureUrl = DioClient::fileUrl(picture);
  identity.approved = jsonFlag(jsonValue(centre, {"approved", "approve"}));
  co_return identity;
}

QCoro::Task<QList<OperatorReserveItem>> OperatorRepository::loadReservesByState(int state) {
  const QueryItems query{{QStringLiteral("ReserveState"), QString::number(state)}};
  // Read from the pages' bytes, which stay here until every row's task has ended.
  const std::vector<JsonBytesDocument> pages = co_await loadOperatorPages(client_, kReservePath, query);
  // The records are made in the list they are returned in (they are large: no moves), and each
  // one's look-ups start as it is read.
  QList<OperatorReserveItem> items;
  std::vector<OperatorReserveSources> sources;
  std::vector<QCoro::Task<OperatorReserveLookups>> pending;
  for (const JsonBytesDocument& page : pages) {
    for (const JsonBytesValue& row : operatorPageRows(page)) {
      if (!row.isObject()) continue;
      const JsonBytesObject record = row.toObject();
      OperatorReserveSources& read = sources.emplace_back();
      if (!OperatorReserveItem::readPaid(record, read, items)) {
        sources.pop_back();
        continue;
      }
      // Only a service at the customer's place has its address read, and only that row is made a
      // Qt object for the loader.
      QJsonObject addressRow = read.atCustomerPlace ? record.toJsonObject() : QJsonObject();
      pending.push_back(lookupsFor(read, std::move(addressRow)));
    }
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const OperatorReserveLookups found = co_await std::move(pending[i]);
    items[qsizetype(i)].applyLookups(found, sources[i]);
  }
  co_return items;
}

QCoro::Task<QList<OperatorReserveItem>> OperatorRepository::loadReserves() {
  // The three states are read together; a failure of any passes on once all have ended.
  QCoro::Task<QList<OperatorReserveItem>> pending[] = {loadReservesByState(0), loadReservesByState(1), loadReservesByState(2)};
  QList<QList<OperatorReserveItem>> states;
  std::exception_ptr failure;
  for (auto& task : pending) {
    try {
      states.append(co_await std::move(task));
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  co_return mergeReserveStates(std::move(states));
}

QList<OperatorReserveItem> mergeReserveStates(QList<QList<OperatorReserveItem>> states) {
  // Where each id's item is (the last state's), in the order the ids first came; then the
  // places are sorted and each kept item moved once: the records are large.
  struct Place {
    qsizetype state;
    qsizetype index;
  };
  std::vector<Place> places;
  QHash<qint64, size_t> slotOf;
  for (qsizetype s = 0; s < states.size(); ++s) {
    const QList<OperatorReserveItem>& items = std::as_const(states)[s];
    for (qsizetype i = 0; i < items.size(); ++i) {
      const auto found = slotOf.constFind(items[i].id);
      if (found != slotOf.constEnd()) {
        places[*found] = {s, i};
      } else {
        slotOf.insert(items[i].id, places.size());
        places.push_back({s, i});
      }
    }
  }
  QList<OperatorReserveItem> keptInOrder;
  keptInOrder.reserve(qsizetype(places.size()));
  std::vector<std::optional<qint64>> keys;
  keys.reserve(places.size());
  for (const Place& p : places) keys.push_back(sortKeyOf(std::as_const(states)[p.state][p.index]));
  std::vector<size_t> order(places.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Place& pa = places[a];
    const Place& pb = places[b];
    return sortsBefore(keys[a], keys[b], std::as_const(states)[pa.state][pa.index].id, std::as_const(states)[pb.state][pb.index].id);
  });
  for (size_t i : order) keptInOrder.append(std::move(states[places[i].state][places[i].index]));
  return keptInOrder;
}

void sortReserves(QList<OperatorReserveItem>& items) {
  const std::vector<std::optional<qint64>> keys = sortKeys(items);
  // The places are sorted, then every item moved once: the records are large.
  std::vector<qsizetype> order(size_t(items.size()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = qsizetype(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype a, qsizetype b) { return sortsBefore(keys[size_t(a)], keys[size_t(b)], items[a].id, items[b].id); });
  QList<OperatorReserveItem> sorted;
  sorted.reserve(items.size());
  for (qsizetype i : order) sorted.append(std::move(items[i]));
  items = std::move(sorted);
}

QCoro::Task<void> OperatorRepository::updateReserveResult(qint64 reserveId, QString detail, qint64 stateId, bool unpaid, double amount) {
  const qint64 complete = codeIdOf(QStringLiteral("OperatorState_Complete"));
  const bool owes = unpaid && stateId == complete && amount > 0;
  const QString trimmed = detail.trimmed();
  const QJsonValue body(QJsonObject{{QStringLiteral("id"), reserveId},
                                    {QStringLiteral("operatorStateId"), stateId},
                                    {QStringLiteral("operatorDetail"), trimmed},
                                    {QStringLiteral("operatorStuffPrice"), 0},
                                    {QStringLiteral("operatorWagesPrice"), amount},
                                    {QStringLiteral("operatorUnpaid"), owes}});
  HttpClient& client = client_;
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.put(kReportPath, body); };
  const QString state = codeLabelOf(QJsonObject{{QStringLiteral("operatorStateId"), stateId}}, QStringLiteral("operatorState"));
  // Read back through the row itself: loadReserve answers none for a failure, which is no proof.
  std::function<QCoro::Task<bool>()> holds = [&client, reserveId, trimmed, state, amount]() -> QCoro::Task<bool> {
    const HttpResponse response = co_await client.get(kReservePath + QLatin1Char('/') + QString::number(reserveId));
    const QJsonObject row = asMap(asMap(response.data).value(QStringLiteral("data")));
    if (row.isEmpty()) throw StateError(kWriteOutcomeUnknown);
    co_return codeLabelOf(row, QStringLiteral("operatorState")) == state && jsonText(row.value(QStringLiteral("operatorDetail"))) == trimmed &&
        jsonNumber(row.value(QStringLiteral("operatorWagesPrice"))).value_or(0) == amount;
  };
  co_await write(std::move(send), std::move(holds), QStringLiteral("report/%1").arg(reserveId), kReportRefused, kReportFailed);
}

QCoro::Task<QJsonObject> OperatorRepository::loadAccount() {
  AuthApi api(client_);
  const QJsonObject user = co_await api.fetchCurrentUser();
  const qint64 id = jsonInteger(user, {"id", "userId"}).value_or(0);
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = co_await client_.get(kUserPath + QLatin1Char('/') + QString::number(id));
  } catch (const HttpError&) {
    failure = std::current_exception();
  }
  if (failure) raiseWriteFailure(failure, kAccountFailed);
  if (refused(response)) throw ApiFailure::fromResponse(response);
  const QJsonObject reply = asMap(response.data);
  const QJsonObject data = asMap(reply.value(QStringLiteral("data")));
  QJsonObject account = data.isEmpty() ? reply : data;
  account.insert(QStringLiteral("canSetExpertise"), jsonExactlyTrue(user.value(QStringLiteral("canSetExpertise"))));
  const QJsonValue expertise = user.value(QStringLiteral("expertise"));
  if (!account.contains(QStringLiteral("expertise")) && !expertise.isUndefined() && !expertise.isNull())
    account.insert(QStringLiteral("expertise"), expertise);
  co_return account;
}

QCoro::Task<void> OperatorRepository::saveAccount(QJsonObject account, QString firstName, QString lastName, std::optional<QString> expertise,
                                                  std::optional<qint64> pictureId) {
  QJsonObject body = account;
  body.insert(QStringLiteral("firstName"), firstName.trimmed());
  body.insert(QStringLiteral("lastName"), lastName.trimmed());
  if (pictureId) body.insert(QStringLiteral("pictureId"), *pictureId);
  if (expertise) body.insert(QStringLiteral("expertise"), *expertise);
  const qint64 id = jsonInteger(account, {"id", "userId"}).value_or(0);
  HttpClient& client = client_;
  const QJsonValue sent(body);
  std::function<QCoro::Task<HttpResponse>()> send = [&client, sent]() { return client.put(kUserPath, sent); };
  // Held when the record reads back as it was sent (the expertise only where the server takes it).
  std::function<QCoro::Task<bool>()> holds = [&client, id, body, pictureId]() -> QCoro::Task<bool> {
    const HttpResponse response = co_await client.get(kUserPath + QLatin1Char('/') + QString::number(id));
    const QJsonObject reply = asMap(response.data);
    const QJsonObject data = asMap(reply.value(QStringLiteral("data")));
    const QJsonObject record = data.isEmpty() ? reply : data;
    if (record.isEmpty()) throw StateError(kWriteOutcomeUnknown);
    bool same = jsonText(record.value(QStringLiteral("firstName"))) == body.value(QStringLiteral("firstName")).toString() &&
                jsonText(record.value(QStringLiteral("lastName"))) == body.value(QStringLiteral("lastName")).toString();
    if (pictureId) same = same && jsonInteger(record, {"pictureId"}).value_or(0) == *pictureId;
    co_return same;
  };
  co_await write(std::move(send), std::move(holds), QStringLiteral("account/%1").arg(id), kSaveFailed, kSaveFailed);
}

QCoro::Task<qint64> OperatorRepository::uploadAccountPicture(QByteArray bytes, QString fileName) {
  // The application's one upload routine (file host twice, then the API host).
  auto uploader = std::make_shared<CompanionPansionRepository>(client_, fileHost_);
  const int id = co_await uploader->uploadPansionPicture(std::move(bytes), std::move(fileName));
  co_return qint64(id);
}

QCoro::Task<void> OperatorRepository::changePassword(QString mobile, QString oldPassword, QString newPassword) {
  TokenStorage& tokens = tokens_ ? *tokens_ : TokenStorage::instance();
  // A late answer after a sign-out (or another sign-in) must not bring this account back.
  const qint64 account = tokens.accountGeneration();
  const QString key = QStringLiteral("password/") + mobile;
  auto api = std::make_shared<AuthApi>(client_);
  std::optional<AuthTokens> answer;
  std::exception_ptr failure;
  // A change still in doubt is read first: the new password signing in means it was stored.
  bool held = false;
  if (doubts_.contains(key)) {
    try {
      answer = co_await api->signIn(mobile, newPassword);
      held = true;
    } catch (const ApiException&) {
    } catch (const HttpError& error) {
      if (signInUnread(error)) failure = std::current_exception();
    }
    if (failure) throw StateError(kWriteOutcomeUnknown);
    doubts_.remove(key);
  }
  if (!held) {
    try {
      answer = co_await api->changePassword(mobile, newPassword, oldPassword);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure && writeOutcomeUnknown(failure)) {
    std::exception_ptr unread;
    bool stored = false;
    try {
      answer = co_await api->signIn(mobile, newPassword);
      stored = true;
    } catch (const ApiException&) {
    } catch (const HttpError& error) {
      if (signInUnread(error)) unread = std::current_exception();
    } catch (...) {
      unread = std::current_exception();
    }
    if (unread) {
      doubts_.insert(key);
      throw StateError(kWriteOutcomeUnknown);
    }
    if (stored) {
      failure = nullptr;
    } else {
      // Not stored: the failure reads as a request that did not arrive.
      try {
        raiseNotStored(failure);
      } catch (...) {
        failure = std::current_exception();
      }
    }
  }
  if (failure) raiseWriteFailure(failure, kPasswordFailed);
  if (answer && tokens.accountGeneration() == account) {
    const std::optional<QString> refresh = answer->refreshToken.isEmpty() ? std::nullopt : std::optional(answer->refreshToken);
    co_await tokens.save(answer->accessToken, refresh);
  }
}

OperatorDashboardStats OperatorRepository::statsOf(const QList<OperatorReserveItem>& items, const QDateTime& now) {
  OperatorDashboardStats stats;
  stats.dailyCounts = QList<double>(30, 0.0);
  const QDate today = now.toOffsetFromUtc(kTehranOffsetSeconds).date();
  for (const OperatorReserveItem& item : items) {
    if (item.reserveDate) {
      // Whole 24-hour periods, truncated toward zero: a reserve less than a day ahead is today's.
      const qint64 days = item.reserveDate->secsTo(now) / 86400;
      if (days >= 0 && days <= 29) stats.dailyCounts[29 - days] += 1;
      if (item.reserveDate->toOffsetFromUtc(kTehranOffsetSeconds).date() == today) ++stats.todayCount;
    }
    ++stats.totalCount;
    if (!item.isCompleted && !item.isCancelled) ++stats.incompleteCount;
    if (item.operatorStuffPrice > 0 || !item.operatorDetail.isEmpty()) ++stats.inProgressCount;
    if (item.isCompleted) ++stats.completedCount;
  }
  return stats;
}

}  // namespace brivel
