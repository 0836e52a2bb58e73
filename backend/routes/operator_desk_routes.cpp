// What the clinic operator's desk reads and adds that other panels use too: one reserve of the
// operator's centre, a pet's medical records (paged) and a new record, and picture records by id.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>

#include <algorithm>

namespace brivel::backend {
namespace {

const QString kReserves = QStringLiteral("operator_reserves");
const QString kRecords = QStringLiteral("user_pet_records");
const QString kReserveNotFound = QStringLiteral("رزرو پیدا نشد.");
const QString kPictureNotFound = QStringLiteral("تصویر پیدا نشد.");
const QString kRecordSaved = QStringLiteral("سابقه ثبت شد.");
const QString kNoPet = QStringLiteral("پت مشخص نیست.");
const QString kNoName = QStringLiteral("عنوان سابقه خالی است.");

qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// The clinic the account is the operator of; 0 for an account that operates none.
qint64 operatedClinic(RouteContext& ctx) {
  const QJsonObject of = ctx.account().value(QStringLiteral("operatorOf")).toObject();
  if (of.value(QStringLiteral("kind")).toString().compare(QLatin1String("Clinic"), Qt::CaseInsensitive) != 0) return 0;
  return asId(of.value(QStringLiteral("id")));
}

// The centre id of a centre's account, else the provider id of a clinic's or trainer's; 0 for
// an account that sells no consultation.
qint64 consultingProvider(RouteContext& ctx) {
  const qint64 centre = asId(ctx.account().value(QStringLiteral("companionId")));
  return centre > 0 ? centre : asId(ctx.account().value(QStringLiteral("providerId")));
}

QString ownerKey(RouteContext& ctx) {
  return asId(ctx.account().value(QStringLiteral("companionId"))) > 0 ? QStringLiteral("companionId") : QStringLiteral("providerId");
}

HttpResponse reserveById(RouteContext& ctx) {
  const qint64 clinic = operatedClinic(ctx);
  if (clinic <= 0) return failure(403, text::forbidden);
  const std::optional<QJsonObject> row = ctx.store().byId(kReserves, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row || asId(row->value(QStringLiteral("clinicId"))) != clinic) return failure(404, kReserveNotFound);
  return ok(*row);
}

HttpResponse listRecords(RouteContext& ctx) {
  const qint64 clinic = operatedClinic(ctx);
  // A service centre, a clinic or a trainer reads one pet's whole file (the pets of its
  // consultation customers).
  const qint64 centre = consultingProvider(ctx);
  const bool byPet = ctx.hasQuery(QStringLiteral("UserPetId"));
  if (clinic <= 0 && (centre <= 0 || !byPet)) return failure(403, text::forbidden);
  const qint64 pet = ctx.queryInt(QStringLiteral("UserPetId"), 0);
  QList<QJsonObject> rows = ctx.store().where(kRecords, [&](const QJsonObject& r) {
    return (clinic <= 0 || asId(r.value(QStringLiteral("clinicId"))) == clinic) && (!byPet || asId(r.value(QStringLiteral("userPetId"))) == pet);
  });
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) < Store::idOf(b); });
  return ok(pageOf(rows, ctx, 20));
}

HttpResponse addRecord(RouteContext& ctx) {
  const qint64 clinic = operatedClinic(ctx);
  // A service centre, a clinic or a trainer writes into the files of its consultation customers'
  // pets too.
  const qint64 centre = consultingProvider(ctx);
  if (clinic <= 0 && centre <= 0) return failure(403, text::forbidden);
  const QJsonObject body = ctx.body();
  const qint64 pet = asId(body.value(QStringLiteral("userPetId")));
  const QString name = body.value(QStringLiteral("name")).toString().trimmed();
  if (pet <= 0) return failure(400, kNoPet);
  if (name.isEmpty()) return failure(400, kNoName);
  const QJsonObject account = ctx.account();
  const QJsonObject stored = ctx.store().insert(
      kRecords,
      QJsonObject{{clinic > 0 ? QStringLiteral("clinicId") : ownerKey(ctx), clinic > 0 ? clinic : centre},
                  {QStringLiteral("userPetId"), pet},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("createDate"),
                   QDateTime::fromMSecsSinceEpoch(ctx.nowMs(), Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
                  {QStringLiteral("operator"),
                   QJsonObject{{QStringLiteral("fullName"), account.value(QStringLiteral("firstName")).toString() + QLatin1Char(' ') +
                                                                account.value(QStringLiteral("lastName")).toString()}}}});
  return ok(stored, kRecordSaved);
}

// An uploaded picture ("pictures") or a seeded one ("reserve_pictures").
HttpResponse pictureById(RouteContext& ctx) {
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
  std::optional<QJsonObject> row = ctx.store().byId(QStringLiteral("pictures"), id);
  if (!row) row = ctx.store().byId(QStringLiteral("reserve_pictures"), id);
  if (!row) return failure(404, kPictureNotFound);
  return ok(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("url"), row->value(QStringLiteral("url"))}});
}

}  // namespace

void registerOperatorDeskRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Operator/CompanionReserve/{id}"), reserveById);
  routes.api.get(QStringLiteral("/api/Operator/UserPetRecord"), listRecords);
  routes.api.post(QStringLiteral("/api/Operator/UserPetRecord"), addRecord);
  routes.api.get(QStringLiteral("/api/Common/Picture/{id}"), pictureById);
}

}  // namespace brivel::backend
