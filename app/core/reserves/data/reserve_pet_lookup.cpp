/*
 * Loads a customer's pet record and resolves its two breed ids to names before
 * reservePetFromUserPet builds the result. Each breed look-up answers from the shared cache if the
 * pet kind is held; otherwise it fetches that kind's list, stores it and reads the name back.
 * Exceptions derived from std::exception are caught inside each coroutine, so a failed breed list
 * costs only a name, while a failed pet request yields no pet.
 */
#include "app/core/reserves/data/reserve_pet_lookup.h"
#include "app/core/utils/exact_integer.h"

#include <QJsonObject>
#include <QJsonValue>

#include <exception>

#include "app/core/network/http/http_client.h"
#include "app/core/reserves/domain/reserve_detail_rules.h"
#include "app/core/reserves/domain/reserve_pet_json.h"

namespace brivel {
namespace {

// Accepts an id as a number or as text: " 42 " gives 42, while "12a", null or a missing key gives
// 0, which reserveBreedName refuses without a request.
qint64 lookupIdOf(const QJsonValue& value) {
  if (value.isDouble()) return truncatedInteger(value.toDouble()).value_or(0);
  bool ok = false;
  const qint64 id = value.toString().trimmed().toLongLong(&ok);
  return ok ? id : 0;
}

}  // namespace

ReserveBreedCache& ReserveBreedCache::instance() {
  static ReserveBreedCache cache;
  return cache;
}

// None means the kind was never stored; an unknown breed of a stored kind gives an empty text
// instead.
std::optional<QString> ReserveBreedCache::name(qint64 kindId, qint64 breedId) const {
  const auto kind = kinds_.constFind(kindId);
  if (kind == kinds_.constEnd()) return std::nullopt;
  return kind->value(breedId);
}

QCoro::Task<QString> reserveBreedName(HttpClient& client, qint64 kindId, qint64 breedId) {
  if (kindId < 1 || breedId < 1) co_return QString();
  if (!ReserveBreedCache::instance().holds(kindId)) {
    std::optional<QHash<qint64, QString>> names;
    bool failed = false;
    try {
      QueryItems query;
      query.append({QString::fromLatin1("PetId"), QString::number(kindId)});
      query.append({QString::fromLatin1("PageSize"), QString::fromLatin1("500")});
      const QString path = QString::fromLatin1("/api/PetBreed");
      const HttpResponse reply = co_await client.get(path, std::move(query));
      if (reply.data.isObject()) names = breedNamesFromReply(reply.data.toObject());
    } catch (const std::exception&) {
      failed = true;
    }
    // Returning before store() leaves the kind absent from the cache, so the next call asks the
    // server again.
    if (failed || !names) co_return QString();
    ReserveBreedCache::instance().store(kindId, std::move(*names));
  }
  co_return ReserveBreedCache::instance().name(kindId, breedId).value_or(QString());
}

QCoro::Task<std::optional<CompanionReservationPet>> loadReserveUserPet(HttpClient& client, qint64 id) {
  QJsonObject record;
  bool usable = false;
  try {
    const QString path = QString::fromLatin1("/api/UserPet/") + QString::number(id);
    const HttpResponse reply = co_await client.get(path);
    if (reply.data.isObject()) {
      const QJsonObject body = reply.data.toObject();
      // Only a literal false refuses the reply; a missing "isSuccess" passes, and without a "data"
      // object the body itself is read as the record.
      if (body.value(QLatin1String("isSuccess")) != QJsonValue(false)) {
        const QJsonValue data = body.value(QLatin1String("data"));
        record = data.isObject() ? data.toObject() : body;
        usable = true;
      }
    }
  } catch (const std::exception&) {
    usable = false;
  }
  if (!usable) co_return std::nullopt;
  const qint64 kind = lookupIdOf(record.value(QLatin1String("petId")));
  // Both look-ups start before either is awaited, so they run at the same time.
  QCoro::Task<QString> first = reserveBreedName(client, kind, lookupIdOf(record.value(QLatin1String("petBreedId"))));
  QCoro::Task<QString> second = reserveBreedName(client, kind, lookupIdOf(record.value(QLatin1String("petBreed2Id"))));
  const QString firstName = co_await std::move(first);
  const QString secondName = co_await std::move(second);
  co_return reservePetFromUserPet(record, firstName, secondName, id);
}

}  // namespace brivel
