#include "app/features/companion/data/pansion_centre_writes.h"

#include <QJsonValue>

#include "app/core/network/http/http_client.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

QJsonValue pansionWritePrice(double price) { return price > 0 ? QJsonValue(price) : QJsonValue(QJsonValue::Null); }

}  // namespace

QJsonObject PansionCentreWrites::petBody(int id, int pansionId, int petId, const QString& petSize, double pansionPrice, double schoolPrice) {
  const std::optional<QString> code = normalizePetSize(petSize);
  if (!code) throw StateError(QStringLiteral("اندازهٔ پت معتبر نیست؛ سایز مجاز یا «همه» را انتخاب کنید."));
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("pansionId"), pansionId},
                     {QStringLiteral("petId"), petId},
                     {QStringLiteral("petSize"), code->isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(*code)},
                     {QStringLiteral("pansionPrice"), pansionWritePrice(pansionPrice)},
                     {QStringLiteral("schoolPrice"), pansionWritePrice(schoolPrice)}};
}

QCoro::Task<int> PansionCentreWrites::savePansion(PansionDraft draft) {
  if (const std::optional<QString> problem = draft.validationError()) throw StateError(*problem);
  const QString path = QStringLiteral("/api/Provider/Pansion");
  const QJsonValue body = draft.body();
  HttpResponse response;
  if (draft.id < 1)
    response = co_await client_.post(path, body);
  else
    response = co_await client_.put(path, body);
  pansion_json::ensureSuccess(response.data);
  const QJsonObject reply = pansion_json::asMap(response.data);
  for (const QJsonValue& value : {pansion_json::asMap(reply.value(QLatin1String("data"))).value(QLatin1String("id")), reply.value(QLatin1String("id"))})
    if (!pansion_json::isNull(value)) co_return int(pansion_json::asInt(value));
  co_return draft.id;
}

QCoro::Task<void> PansionCentreWrites::deleteRow(QString path, int id) {
  QueryItems query;
  query.append({QStringLiteral("id"), QString::number(id)});
  const HttpResponse response = co_await client_.del(path, RequestBody(), std::move(query));
  pansion_json::ensureSuccess(response.data);
}

QCoro::Task<void> PansionCentreWrites::deletePansion(int id) { return deleteRow(QString::fromLatin1("/api/Provider/Pansion"), id); }

QCoro::Task<void> PansionCentreWrites::setPansionActive(int id, bool active) {
  const QString path = QStringLiteral("/api/Provider/PansionActive");
  const QJsonValue body(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("active"), active}});
  const HttpResponse response = co_await client_.put(path, body);
  pansion_json::ensureSuccess(response.data);
}

QCoro::Task<void> PansionCentreWrites::addPansionPet(int pansionId, int petId, QString petSize, double pansionPrice, double schoolPrice) {
  const QJsonObject body = petBody(0, pansionId, petId, petSize, pansionPrice, schoolPrice);
  const QString path = QStringLiteral("/api/Provider/PansionPet");
  const HttpResponse response = co_await client_.post(path, QJsonValue(body));
  pansion_json::ensureSuccess(response.data);
}

QCoro::Task<void> PansionCentreWrites::updatePansionPet(PansionPetItem row, double pansionPrice, QString petSize, double schoolPrice) {
  const QJsonObject body = petBody(row.id, row.pansionId, row.petId, petSize, pansionPrice, schoolPrice);
  const QString path = QStringLiteral("/api/Provider/PansionPet");
  const HttpResponse response = co_await client_.put(path, QJsonValue(body));
  pansion_json::ensureSuccess(response.data);
}

QCoro::Task<void> PansionCentreWrites::deletePansionPet(int id) { return deleteRow(QString::fromLatin1("/api/Provider/PansionPet"), id); }

QCoro::Task<void> PansionCentreWrites::addPansionPicture(int pansionId, int pictureId) {
  const QJsonObject body{{QStringLiteral("id"), 0}, {QStringLiteral("pansionId"), pansionId}, {QStringLiteral("pictureId"), pictureId}};
  const QString path = QStringLiteral("/api/Provider/PansionPicture");
  const HttpResponse response = co_await client_.post(path, QJsonValue(body));
  pansion_json::ensureSuccess(response.data);
}

QCoro::Task<void> PansionCentreWrites::deletePansionPicture(int id) { return deleteRow(QString::fromLatin1("/api/Provider/PansionPicture"), id); }

}  // namespace brivel
