/*
 * Sends a boarding centre's changes and, when an answer is lost, decides from a fresh read whether
 * the change was stored. Saves and switches hand sendSettled the request and a check; an empty
 * result means the check found the change, otherwise the reply's envelope is examined. Deletes go
 * through deleteRow, which can also read before it sends. Between calls, uncertainCreates_ keeps
 * the ids seen before a doubtful new centre and uncertainDeletes_ the deletes still in doubt.
 */
#include "app/features/companion/data/pansion_centre_writes.h"

#include <QJsonValue>

#include <algorithm>

#include "app/core/network/http/http_client.h"
#include "app/core/network/provider_panels.h"
#include "app/features/companion/data/pansion_settled_write.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

// Zero, a negative price and NaN all fail the test and go out as null; sameSpeciesRow reads null
// as 0 again, so the two sides still match.
QJsonValue pansionWritePrice(double price) { return price > 0 ? QJsonValue(price) : QJsonValue(QJsonValue::Null); }

QString centreAddress(const QJsonObject& row) {
  // "addressValue" wins over "address"; a key that is missing, not a string or blank is passed
  // over. {"addressValue": " ", "address": " A1 "} gives "A1", and a row with neither gives an
  // empty string.
  for (const char* key : {"addressValue", "address"})
    if (const QJsonValue value = row.value(QLatin1StringView(key)); value.isString() && !value.toString().trimmed().isEmpty()) return value.toString().trimmed();
  return {};
}

// The row's id when `rows` holds it (by "id").
bool holdsRow(const QJsonValue& body, int id) {
  for (const QJsonObject& row : pansion_json::collection(body).items)
    if (pansion_json::asInt(row.value(QLatin1StringView("id"))) == id) return true;
  return false;
}

}  // namespace

QJsonObject PansionCentreWrites::petBody(int id, int pansionId, int petId, const QString& petSize, double pansionPrice, double schoolPrice) {
  // Three outcomes: no value throws before a request exists, an empty code is sent as null, and
  // any other code is sent in its normalised form.
  const std::optional<QString> code = normalizePetSize(petSize);
  if (!code) throw StateError(QStringLiteral("اندازهٔ پت معتبر نیست؛ سایز مجاز یا «همه» را انتخاب کنید."));
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("pansionId"), pansionId},
                     {QStringLiteral("petId"), petId},
                     {QStringLiteral("petSize"), code->isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(*code)},
                     {QStringLiteral("pansionPrice"), pansionWritePrice(pansionPrice)},
                     {QStringLiteral("schoolPrice"), pansionWritePrice(schoolPrice)}};
}

// `name` and `address` must come in trimmed, since only the row's side is trimmed here. Several
// centres may share both texts, hence a set.
QCoro::Task<QSet<int>> PansionCentreWrites::centresNamed(QString name, QString address) {
  const QList<QJsonObject> rows = co_await loadProviderPanels(client_, QStringLiteral("Pansion"));
  QSet<int> ids;
  for (const QJsonObject& row : rows)
    if (row.value(QLatin1StringView("name")).toString().trimmed() == name && centreAddress(row) == address)
      ids.insert(int(pansion_json::asInt(row.value(QLatin1StringView("id")))));
  // An id below 1 marks an unsaved centre in a draft, so a row whose id reads as 0 must not be
  // adopted as a stored one.
  ids.remove(0);
  co_return ids;
}

QCoro::Task<int> PansionCentreWrites::savePansion(PansionDraft draft) {
  if (const std::optional<QString> problem = draft.validationError()) throw StateError(*problem);
  const QString path = QStringLiteral("/api/Provider/Pansion");
  const QJsonValue body = draft.body();
  HttpResponse response;
  if (draft.id < 1) {
    // A new centre is the one with its name and address that was not there before the send.
    const QString name = draft.name.trimmed();
    const QString address = draft.address.trimmed();
    // The line break keeps the two texts apart: without it "ab" with "c" and "a" with "bc" would
    // share the key "abc".
    const QString key = name + QLatin1Char('\n') + address;
    QSet<int> before;
    if (const auto pending = uncertainCreates_.constFind(key); pending != uncertainCreates_.cend()) {
      // The last send's answer was lost and its read-back failed: read before sending again. A
      // failed read keeps the doubt and sends nothing.
      before = *pending;
      // `before` was copied out first: another call may change uncertainCreates_ while this one
      // waits, which could invalidate the iterator.
      const QSet<int> now = co_await centresNamed(name, address);
      uncertainCreates_.remove(key);
      // With {3} remembered and {3, 8} read, 8 is taken as the centre the earlier send created and
      // is returned without a second POST. With nothing new, the code goes on to send, still
      // measuring against the old set.
      for (const int id : now)
        if (!before.contains(id)) co_return id;
    } else {
      before = co_await centresNamed(name, address);
    }
    std::optional<int> adopted;
    // Named before the await: g++ 12 destroys a capturing lambda temporary of a co_await twice.
    std::function<QCoro::Task<bool>()> stored = [&]() -> QCoro::Task<bool> {
      // The doubt is entered before the read and removed after it. If centresNamed throws, the
      // removal is skipped and the entry stays, which makes the next call with this name and
      // address read first.
      uncertainCreates_.insert(key, before);
      const QSet<int> now = co_await centresNamed(name, address);
      uncertainCreates_.remove(key);
      for (const int id : now)
        if (!before.contains(id)) adopted = id;
      co_return adopted.has_value();
    };
    const std::optional<HttpResponse> answer = co_await sendSettled(client_.post(path, body), std::move(stored));
    // No answer means `stored` returned true, which it does only with `adopted` set, so the
    // dereference has a value.
    if (!answer) co_return *adopted;
    response = *answer;
  } else {
    // An edit whose answer was lost holds when the centre reads back with the name and address sent.
    const int id = draft.id;
    const QString name = draft.name.trimmed();
    const QString address = draft.address.trimmed();
    std::function<QCoro::Task<bool>()> stored = [this, id, name, address]() -> QCoro::Task<bool> {
      // The id must be among the matches: another centre with the same name and address does not
      // make this edit count as stored.
      const QSet<int> now = co_await centresNamed(name, address);
      co_return now.contains(id);
    };
    const std::optional<HttpResponse> answer = co_await sendSettled(client_.put(path, body), std::move(stored));
    if (!answer) co_return id;
    response = *answer;
  }
  pansion_json::ensureSuccess(response.data);
  const QJsonObject reply = pansion_json::asMap(response.data);
  // Tries data.id, then a top-level id: {"data": {"id": 12}} and {"id": 12} both give 12. When
  // both are null the draft's id is returned, so an edit yields its own id and a new centre a
  // number below 1.
  for (const QJsonValue& value : {pansion_json::asMap(reply.value(QLatin1String("data"))).value(QLatin1String("id")), reply.value(QLatin1String("id"))})
    if (!pansion_json::isNull(value)) co_return int(pansion_json::asInt(value));
  co_return draft.id;
}

QCoro::Task<void> PansionCentreWrites::deleteRow(QString path, int id, std::function<QCoro::Task<bool>()> gone) {
  QueryItems query;
  query.append({QStringLiteral("id"), QString::number(id)});
  // Without `gone` the DELETE is sent plainly: a failure goes to the caller and no doubt is noted.
  if (!gone) {
    const HttpResponse response = co_await client_.del(path, RequestBody(), std::move(query));
    pansion_json::ensureSuccess(response.data);
    co_return;
  }
  // The path is in the key because rows of different kinds can have the same id: a species row 15
  // and a picture row 15 are separate doubts.
  SettledWriteDoubt doubt{&uncertainDeletes_, path + QLatin1Char('/') + QString::number(id), {}};
  // Sent only when called: a doubt is read first.
  HttpClient& client = client_;
  std::function<QCoro::Task<HttpResponse>()> send = [&client, path, query]() { return client.del(path, RequestBody(), query); };
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(gone), std::move(doubt));
  if (response) pansion_json::ensureSuccess(response->data);
}

QCoro::Task<void> PansionCentreWrites::deletePansion(int id) {
  // This method is no coroutine itself: the lambda becomes deleteRow's by-value parameter and so
  // outlives this call, which keeps its captures valid during the later reads.
  return deleteRow(QString::fromLatin1("/api/Provider/Pansion"), id, [this, id]() -> QCoro::Task<bool> {
    const QList<QJsonObject> rows = co_await loadProviderPanels(client_, QStringLiteral("Pansion"));
    for (const QJsonObject& row : rows)
      if (pansion_json::asInt(row.value(QLatin1StringView("id"))) == id) co_return false;
    co_return true;
  });
}

// Asks for the first page of up to 100 rows and returns the raw body; callers unpack it with
// pansion_json::collection.
QCoro::Task<QJsonValue> PansionCentreWrites::picturesOf(int pansionId) {
  QueryItems query{{QStringLiteral("PansionId"), QString::number(pansionId)}, {QStringLiteral("PageIndex"), QStringLiteral("1")},
                   {QStringLiteral("PageSize"), QStringLiteral("100")}};
  const HttpResponse response = co_await client_.get(QStringLiteral("/api/Provider/PansionPicture"), std::move(query));
  pansion_json::ensureSuccess(response.data);
  co_return response.data;
}

QCoro::Task<void> PansionCentreWrites::setPansionActive(int id, bool active) {
  const QString path = QStringLiteral("/api/Provider/PansionActive");
  const QJsonValue body(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("active"), active}});
  // A centre missing from the panels counts as not switched.
  std::function<QCoro::Task<bool>()> stored = [this, id, active]() -> QCoro::Task<bool> {
    const QList<QJsonObject> rows = co_await loadProviderPanels(client_, QStringLiteral("Pansion"));
    for (const QJsonObject& row : rows)
      if (pansion_json::asInt(row.value(QLatin1StringView("id"))) == id)
        co_return pansion_json::asBool(row.value(QLatin1StringView("active"))) == active;
    co_return false;
  };
  const std::optional<HttpResponse> response = co_await sendSettled(client_.put(path, body), std::move(stored));
  if (response) pansion_json::ensureSuccess(response->data);
}

QCoro::Task<QList<QJsonObject>> PansionCentreWrites::petRowsOf(int pansionId) {
  QueryItems query{{QStringLiteral("PansionId"), QString::number(pansionId)}, {QStringLiteral("PageIndex"), QStringLiteral("1")},
                   {QStringLiteral("PageSize"), QStringLiteral("200")}};
  const HttpResponse response = co_await client_.get(QStringLiteral("/api/Provider/PansionPet"), std::move(query));
  pansion_json::ensureSuccess(response.data);
  co_return pansion_json::collection(response.data).items;
}

namespace {

// The species row as a write sent it: species, size code and both prices.
bool sameSpeciesRow(const QJsonObject& row, const QJsonObject& sent) {
  // Null becomes 0 on both sides, so a price sent as null equals a stored null or 0. There is no
  // tolerance: 150 and 150.5 differ.
  const auto price = [](const QJsonValue& v) { return pansion_json::isNull(v) ? 0.0 : v.toDouble(); };
  const QJsonValue size = row.value(QLatin1StringView("petSize"));
  // The row's size is normalised so that another spelling of the same size still matches the code
  // sent; text that has no code is compared as it stands.
  const QString rowSize = pansion_json::isNull(size) ? QString() : normalizePetSize(size.toString()).value_or(size.toString());
  const QJsonValue sentSize = sent.value(QLatin1StringView("petSize"));
  return pansion_json::asInt(row.value(QLatin1StringView("petId"))) == pansion_json::asInt(sent.value(QLatin1StringView("petId"))) &&
      rowSize == (sentSize.isNull() ? QString() : sentSize.toString()) &&
      price(row.value(QLatin1StringView("pansionPrice"))) == price(sent.value(QLatin1StringView("pansionPrice"))) &&
      price(row.value(QLatin1StringView("schoolPrice"))) == price(sent.value(QLatin1StringView("schoolPrice")));
}

}  // namespace

QCoro::Task<void> PansionCentreWrites::addPansionPet(int pansionId, int petId, QString petSize, double pansionPrice, double schoolPrice) {
  // Built before any request, so an invalid size stops the call with nothing sent.
  const QJsonObject body = petBody(0, pansionId, petId, petSize, pansionPrice, schoolPrice);
  const QString path = QStringLiteral("/api/Provider/PansionPet");
  std::function<QCoro::Task<bool>()> stored = [this, pansionId, body]() -> QCoro::Task<bool> {
    const QList<QJsonObject> rows = co_await petRowsOf(pansionId);
    co_return std::any_of(rows.cbegin(), rows.cend(), [&](const QJsonObject& row) { return sameSpeciesRow(row, body); });
  };
  const std::optional<HttpResponse> response = co_await sendSettled(client_.post(path, QJsonValue(body)), std::move(stored));
  if (response) pansion_json::ensureSuccess(response->data);
}

QCoro::Task<void> PansionCentreWrites::updatePansionPet(PansionPetItem row, double pansionPrice, QString petSize, double schoolPrice) {
  const QJsonObject body = petBody(row.id, row.pansionId, row.petId, petSize, pansionPrice, schoolPrice);
  const QString path = QStringLiteral("/api/Provider/PansionPet");
  std::function<QCoro::Task<bool>()> stored = [this, pansionId = row.pansionId, id = row.id, body]() -> QCoro::Task<bool> {
    const QList<QJsonObject> rows = co_await petRowsOf(pansionId);
    // Both conditions are needed: raising row 5 from 100 to 120 holds only when row 5 itself reads
    // 120, not when row 6 does.
    co_return std::any_of(rows.cbegin(), rows.cend(), [&](const QJsonObject& r) {
      return pansion_json::asInt(r.value(QLatin1StringView("id"))) == id && sameSpeciesRow(r, body);
    });
  };
  const std::optional<HttpResponse> response = co_await sendSettled(client_.put(path, QJsonValue(body)), std::move(stored));
  if (response) pansion_json::ensureSuccess(response->data);
}

QCoro::Task<void> PansionCentreWrites::deletePansionPet(int id, int pansionId) {
  // Without a centre id there is no list to read back, so the plain delete is used.
  if (pansionId < 1) return deleteRow(QString::fromLatin1("/api/Provider/PansionPet"), id, {});
  return deleteRow(QString::fromLatin1("/api/Provider/PansionPet"), id, [this, id, pansionId]() -> QCoro::Task<bool> {
    const QList<QJsonObject> rows = co_await petRowsOf(pansionId);
    // An empty list satisfies none_of, so removing the last species row counts as done.
    co_return std::none_of(rows.cbegin(), rows.cend(), [id](const QJsonObject& r) { return pansion_json::asInt(r.value(QLatin1StringView("id"))) == id; });
  });
}

QCoro::Task<void> PansionCentreWrites::addPansionPicture(int pansionId, int pictureId) {
  const QJsonObject body{{QStringLiteral("id"), 0}, {QStringLiteral("pansionId"), pansionId}, {QStringLiteral("pictureId"), pictureId}};
  const QString path = QStringLiteral("/api/Provider/PansionPicture");
  // An uploaded picture is linked once: a lost answer is settled by the centre's gallery.
  std::function<QCoro::Task<bool>()> linked = [this, pansionId, pictureId]() -> QCoro::Task<bool> {
    const QJsonValue rows = co_await picturesOf(pansionId);
    // The link's own id is unknown after a lost answer, so the rows are searched for the picture's
    // id.
    for (const QJsonObject& row : pansion_json::collection(rows).items)
      if (pansion_json::asInt(row.value(QLatin1StringView("pictureId"))) == pictureId) co_return true;
    co_return false;
  };
  const std::optional<HttpResponse> response = co_await sendSettled(client_.post(path, QJsonValue(body)), std::move(linked));
  if (response) pansion_json::ensureSuccess(response->data);
}

QCoro::Task<void> PansionCentreWrites::deletePansionPicture(int id, int pansionId) {
  if (pansionId < 1) return deleteRow(QString::fromLatin1("/api/Provider/PansionPicture"), id);
  return deleteRow(QString::fromLatin1("/api/Provider/PansionPicture"), id, [this, id, pansionId]() -> QCoro::Task<bool> {
    const QJsonValue rows = co_await picturesOf(pansionId);
    // `id` is the link row's id here, not the picture's id that addPansionPicture searches for.
    co_return !holdsRow(rows, id);
  });
}

}  // namespace brivel
