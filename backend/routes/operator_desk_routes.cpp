// The clinic operator's desk: the operator's centre's reserves by reserve state (paged) and one
// of them, the operator's result report, a pet's medical records (paged) and a new record, the
// operator's own user record and its update, and picture records by id. Seeded reserves carry
// "dayOffset"/"time" and "createOffset" (days from the back end's today, Tehran wall clock, as the
// real server writes it), "inStates" (the reserve states that list them, [1] when missing) and
// "stateChanges" (what a state's list shows differently).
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
const QString kReportSaved = QStringLiteral("گزارش اپراتور ثبت شد.");
const QString kBadState = QStringLiteral("وضعیت گزارش معتبر نیست.");
const QString kAccounts = QStringLiteral("accounts");
const QString kUserSaved = QStringLiteral("اطلاعات کاربر ذخیره شد.");
const QString kUserNotFound = QStringLiteral("کاربر پیدا نشد.");
constexpr int kTehranOffset = 12600;
// The operator's report decides these; a state's list shows the stored value, not its seed.
const QStringList kReportKeys{QStringLiteral("operatorStateId"), QStringLiteral("operatorDetail"), QStringLiteral("operatorStuffPrice"),
                              QStringLiteral("operatorWagesPrice"), QStringLiteral("operatorFinalPrice"), QStringLiteral("operatorUnpaid"),
                              QStringLiteral("operatorUnpaidAmount")};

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

QString tehranStamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// A seeded row as the server sends it: relative days become dates of the back end's clock.
QJsonObject operatorDated(QJsonObject row, RouteContext& ctx) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(ctx.nowMs(), Qt::OffsetFromUTC, kTehranOffset);
  if (row.contains(QStringLiteral("dayOffset"))) {
    const QDate day = now.date().addDays(row.take(QStringLiteral("dayOffset")).toInt());
    row.insert(QStringLiteral("doDate"), day.toString(Qt::ISODate) + QLatin1Char('T') + row.value(QStringLiteral("time")).toString(QStringLiteral("10:00:00")));
  }
  row.remove(QStringLiteral("time"));
  if (row.contains(QStringLiteral("createOffset")))
    row.insert(QStringLiteral("createDate"), tehranStamp(now.addDays(row.take(QStringLiteral("createOffset")).toInt())));
  for (const QString& key : {QStringLiteral("doneDate"), QStringLiteral("operatorDebtPaidDate"), QStringLiteral("callEndDate")})
    if (row.value(key).toString() == QLatin1String("yesterday")) row.insert(key, tehranStamp(now.addDays(-1)));
  row.remove(QStringLiteral("inStates"));
  row.remove(QStringLiteral("stateChanges"));
  return row;
}

std::optional<QJsonObject> operatedReserve(RouteContext& ctx, qint64 id, qint64 clinic) {
  std::optional<QJsonObject> row = ctx.store().byId(kReserves, id);
  if (!row || asId(row->value(QStringLiteral("clinicId"))) != clinic) return std::nullopt;
  return row;
}

HttpResponse reserveById(RouteContext& ctx) {
  const qint64 clinic = operatedClinic(ctx);
  if (clinic <= 0) return failure(403, text::forbidden);
  const std::optional<QJsonObject> row = operatedReserve(ctx, ctx.param(QStringLiteral("id")).toLongLong(), clinic);
  if (!row) return failure(404, kReserveNotFound);
  return ok(operatorDated(*row, ctx));
}

bool listedInState(const QJsonObject& row, int state) {
  const QJsonValue states = row.value(QStringLiteral("inStates"));
  if (!states.isArray()) return state == 1;
  for (const QJsonValue& s : states.toArray())
    if (s.toInt(-1) == state) return true;
  return false;
}

// Newest first by id, as the server lists them.
HttpResponse listReserves(RouteContext& ctx) {
  const qint64 clinic = operatedClinic(ctx);
  if (clinic <= 0) return failure(403, text::forbidden);
  const int state = ctx.queryInt(QStringLiteral("ReserveState"), 1);
  QList<QJsonObject> rows;
  for (QJsonObject row : ctx.store().where(kReserves, [&](const QJsonObject& r) {
         return asId(r.value(QStringLiteral("clinicId"))) == clinic && listedInState(r, state);
       })) {
    const QJsonObject changes = row.value(QStringLiteral("stateChanges")).toObject().value(QString::number(state)).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it) row.insert(it.key(), it.value());
    rows.append(operatorDated(row, ctx));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) > Store::idOf(b); });
  return ok(pageOf(rows, ctx, 20));
}

HttpResponse updateReport(RouteContext& ctx) {
  const qint64 clinic = operatedClinic(ctx);
  if (clinic <= 0) return failure(403, text::forbidden);
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QStringLiteral("id")));
  const std::optional<QJsonObject> row = operatedReserve(ctx, id, clinic);
  if (!row) return failure(404, kReserveNotFound);
  const qint64 state = asId(body.value(QStringLiteral("operatorStateId")));
  if (state < 34 || state > 36) return failure(400, kBadState);
  const double stuff = body.value(QStringLiteral("operatorStuffPrice")).toDouble();
  const double wages = body.value(QStringLiteral("operatorWagesPrice")).toDouble();
  const bool unpaid = body.value(QStringLiteral("operatorUnpaid")).toBool();
  const QJsonObject patch{{QStringLiteral("operatorStateId"), state},
                          {QStringLiteral("operatorDetail"), body.value(QStringLiteral("operatorDetail")).toString().trimmed()},
                          {QStringLiteral("operatorStuffPrice"), stuff},
                          {QStringLiteral("operatorWagesPrice"), wages},
                          {QStringLiteral("operatorFinalPrice"), stuff + wages},
                          {QStringLiteral("operatorUnpaid"), unpaid},
                          {QStringLiteral("operatorUnpaidAmount"), unpaid ? wages : 0.0}};
  QJsonObject changes = row->value(QStringLiteral("stateChanges")).toObject();
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    QJsonObject one = it.value().toObject();
    for (const QString& key : kReportKeys) one.remove(key);
    it.value() = one;
  }
  QJsonObject stored = patch;
  if (!changes.isEmpty()) stored.insert(QStringLiteral("stateChanges"), changes);
  ctx.store().update(kReserves, id, stored);
  return ok(QJsonValue::Null, kReportSaved);
}

// The user record an account page shows; the password and panel links stay on the server.
HttpResponse userById(RouteContext& ctx) {
  const std::optional<QJsonObject> account = ctx.store().byId(kAccounts, ctx.param(QStringLiteral("id")).toLongLong());
  if (!account) return failure(404, kUserNotFound);
  QJsonObject user;
  for (const char* key : {"id", "firstName", "lastName", "mobile", "email", "picture", "pictureId", "expertise"})
    if (account->contains(QLatin1String(key))) user.insert(QLatin1String(key), account->value(QLatin1String(key)));
  return ok(user);
}

// Only the signed-in account's own record, and only what its owner may set: ids, the number, the
// password and panel links are the server's whatever the body says.
HttpResponse updateUser(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const QJsonObject& account = ctx.account();
  if (body.contains(QStringLiteral("id")) && asId(body.value(QStringLiteral("id"))) != Store::idOf(account)) return failure(403, text::forbidden);
  QJsonObject patch;
  for (const char* key : {"firstName", "lastName", "email"})
    if (body.value(QLatin1String(key)).isString()) patch.insert(QLatin1String(key), body.value(QLatin1String(key)).toString().trimmed());
  if (account.value(QStringLiteral("canSetExpertise")).toBool() && body.value(QStringLiteral("expertise")).isString())
    patch.insert(QStringLiteral("expertise"), body.value(QStringLiteral("expertise")).toString().trimmed());
  if (const qint64 picture = asId(body.value(QStringLiteral("pictureId"))); picture > 0) {
    const std::optional<QJsonObject> row = ctx.store().byId(QStringLiteral("pictures"), picture);
    if (!row) return failure(400, kPictureNotFound);
    patch.insert(QStringLiteral("pictureId"), picture);
    patch.insert(QStringLiteral("picture"), QJsonObject{{QStringLiteral("id"), picture}, {QStringLiteral("url"), row->value(QStringLiteral("url"))}});
  }
  ctx.store().update(kAccounts, Store::idOf(account), patch);
  return ok(QJsonValue::Null, kUserSaved);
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
  routes.api.get(QStringLiteral("/api/Operator/CompanionReserve"), listReserves);
  routes.api.get(QStringLiteral("/api/Operator/CompanionReserve/{id}"), reserveById);
  routes.api.put(QStringLiteral("/api/Operator/CompanionReserveOperatorUpdate"), updateReport);
  routes.api.get(QStringLiteral("/api/EndUser/User/{id}"), userById);
  routes.api.put(QStringLiteral("/api/EndUser/User"), updateUser);
  routes.api.get(QStringLiteral("/api/Operator/UserPetRecord"), listRecords);
  routes.api.post(QStringLiteral("/api/Operator/UserPetRecord"), addRecord);
  routes.api.get(QStringLiteral("/api/Common/Picture/{id}"), pictureById);
}

}  // namespace brivel::backend
