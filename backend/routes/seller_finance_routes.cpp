// Bank cards and the seller's finance: the banks the platform knows (GET "/api/Common/BankCard"),
// the signed-in user's own cards ("/api/EndUser/UserBankCard": list, one, add, edit, delete), the
// store's finance summary ("/api/Seller/FinanceStore", "Permitted" narrowing it to released or
// unreleased orders) and the store's settlements ("/api/Seller/Settlement").
//
// A saved card is checked the way the real server refuses bad ones: 16 digits, "IR" and 24
// digits, a known bank, the token's own user, no second card with the same number. Every save
// is stored as not approved, with the back end's clock as its create and update times.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace brivel::backend {
namespace {

const QString kBanks = QStringLiteral("banks");
const QString kCards = QStringLiteral("user_bank_cards");
const QString kStores = QStringLiteral("finance_stores");
const QString kSettlements = QStringLiteral("store_settlements");

const QString kBadCardNumber = QStringLiteral("شماره کارت باید ۱۶ رقم باشد.");
const QString kBadSheba = QStringLiteral("شماره شبا باید با IR و ۲۴ رقم باشد.");
const QString kBadBank = QStringLiteral("بانک انتخاب‌شده معتبر نیست.");
const QString kNotYourUser = QStringLiteral("کارت فقط برای حساب خودتان ثبت می‌شود.");
const QString kNotYourCard = QStringLiteral("این کارت بانکی متعلق به شما نیست.");
const QString kNoSuchCard = QStringLiteral("کارت بانکی پیدا نشد.");
const QString kDuplicate = QStringLiteral("این شماره کارت قبلاً ثبت شده است.");
const QString kSaved = QStringLiteral("کارت بانکی ثبت شد.");
const QString kDeleted = QStringLiteral("کارت بانکی حذف شد.");

qint64 financeRouteId(const QJsonValue& v) {
  if (v.isDouble()) return static_cast<qint64>(v.toDouble());
  return v.toString().trimmed().toLongLong();
}

qint64 userIdOf(RouteContext& ctx) { return financeRouteId(ctx.account().value(QStringLiteral("userId"))); }
qint64 storeIdOf(RouteContext& ctx) { return financeRouteId(ctx.account().value(QStringLiteral("storeId"))); }

QString nowText(RouteContext& ctx) { return QDateTime::fromMSecsSinceEpoch(ctx.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs); }

HttpResponse refused(const QString& message) { return HttpResponse::json(200, envelope(false, QJsonValue::Null, message)); }

// A bank the platform knows: a row of the seed with that id, 1 or more.
std::optional<QJsonObject> knownBank(RouteContext& ctx, qint64 id) {
  if (id < 1) return std::nullopt;
  return ctx.store().first(kBanks, [&](const QJsonObject& bank) { return financeRouteId(bank.value(QStringLiteral("id"))) == id; });
}

// A card as the list sends it: with its bank nested under "bankCard".
QJsonObject withBank(RouteContext& ctx, QJsonObject card) {
  if (const auto bank = knownBank(ctx, financeRouteId(card.value(QStringLiteral("bankCardId"))))) card.insert(QStringLiteral("bankCard"), *bank);
  return card;
}

QList<QJsonObject> ownCards(RouteContext& ctx) {
  const qint64 user = userIdOf(ctx);
  QList<QJsonObject> rows =
      ctx.store().where(kCards, [&](const QJsonObject& card) { return financeRouteId(card.value(QStringLiteral("userId"))) == user; });
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) < Store::idOf(b); });
  for (QJsonObject& row : rows) row = withBank(ctx, row);
  return rows;
}

HttpResponse listCards(RouteContext& ctx) { return ok(pageOf(ownCards(ctx), ctx, 100)); }

// The card of that id when it is the account's own; otherwise the answer that refuses it.
std::optional<HttpResponse> refuseForeign(RouteContext& ctx, qint64 id, QJsonObject* card) {
  const auto found = ctx.store().byId(kCards, id);
  if (id <= 0 || !found) return failure(404, kNoSuchCard);
  if (financeRouteId(found->value(QStringLiteral("userId"))) != userIdOf(ctx)) return failure(403, kNotYourCard);
  if (card) *card = *found;
  return std::nullopt;
}

HttpResponse oneCard(RouteContext& ctx) {
  QJsonObject card;
  if (auto refusal = refuseForeign(ctx, ctx.param(QStringLiteral("id")).toLongLong(), &card)) return *refusal;
  return ok(withBank(ctx, card));
}

HttpResponse saveCard(RouteContext& ctx, bool isNew) {
  static const QRegularExpression cardPattern(QStringLiteral("^[0-9]{16}$"));
  static const QRegularExpression shebaPattern(QStringLiteral("^IR[0-9]{24}$"));
  const QJsonObject body = ctx.body();
  const qint64 id = financeRouteId(body.value(QStringLiteral("id")));
  QJsonObject stored;
  if (!isNew) {
    if (auto refusal = refuseForeign(ctx, id, &stored)) return *refusal;
  }
  const QString number = body.value(QStringLiteral("cardNumber")).toString();
  const QString sheba = body.value(QStringLiteral("shebaNumber")).toString();
  if (!cardPattern.match(number).hasMatch()) return refused(kBadCardNumber);
  if (!shebaPattern.match(sheba).hasMatch()) return refused(kBadSheba);
  const qint64 bankId = financeRouteId(body.value(QStringLiteral("bankCardId")));
  if (!knownBank(ctx, bankId)) return refused(kBadBank);
  if (financeRouteId(body.value(QStringLiteral("userId"))) != userIdOf(ctx)) return failure(403, kNotYourUser);
  const auto twin = ctx.store().first(kCards, [&](const QJsonObject& card) {
    return card.value(QStringLiteral("cardNumber")).toString() == number && Store::idOf(card) != (isNew ? 0 : id);
  });
  if (twin) return refused(kDuplicate);

  // One instant for both times, so a new card reads as never edited.
  const QString now = nowText(ctx);
  QJsonObject row{{QStringLiteral("userId"), userIdOf(ctx)},
                  {QStringLiteral("cardNumber"), number},
                  {QStringLiteral("shebaNumber"), sheba},
                  {QStringLiteral("bankCardId"), bankId},
                  {QStringLiteral("cardHolderName"), body.value(QStringLiteral("cardHolderName")).toString().trimmed()},
                  {QStringLiteral("approved"), false},
                  {QStringLiteral("adminDetail"), QJsonValue::Null},
                  {QStringLiteral("lastUpdateDate"), now}};
  if (isNew) {
    row.insert(QStringLiteral("createDate"), now);
    return ok(QJsonObject{{QStringLiteral("id"), Store::idOf(ctx.store().insert(kCards, row))}}, kSaved);
  }
  ctx.store().update(kCards, id, row);
  return ok(QJsonObject{{QStringLiteral("id"), id}}, kSaved);
}

HttpResponse deleteCard(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).trimmed().toLongLong();
  if (auto refusal = refuseForeign(ctx, id, nullptr)) return *refusal;
  ctx.store().remove(kCards, id);
  return ok(QJsonValue::Null, kDeleted);
}

double shareOf(const QJsonValue& v) { return v.isDouble() ? v.toDouble() : v.toString().trimmed().toDouble(); }

bool released(const QJsonValue& permitted) {
  return permitted.isBool() ? permitted.toBool() : permitted.toString().trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

// The store's summary; with "Permitted" only the released (true) or the unreleased (false) orders,
// the totals always summed over the orders sent.
HttpResponse financeStore(RouteContext& ctx) {
  const qint64 storeId = storeIdOf(ctx);
  const auto record = ctx.store().first(kStores, [&](const QJsonObject& s) { return financeRouteId(s.value(QStringLiteral("storeId"))) == storeId; });
  const bool narrowed = ctx.hasQuery(QStringLiteral("Permitted"));
  const bool wanted = ctx.query(QStringLiteral("Permitted")).trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
  QJsonArray orders;
  double storeShare = 0, siteShare = 0;
  for (const QJsonValue& row : record ? record->value(QStringLiteral("financeProductOrders")).toArray() : QJsonArray()) {
    const QJsonObject order = row.toObject();
    if (narrowed && released(order.value(QStringLiteral("permitted"))) != wanted) continue;
    storeShare += shareOf(order.value(QStringLiteral("storeShare")));
    siteShare += shareOf(order.value(QStringLiteral("siteShare")));
    orders.append(order);
  }
  return ok(QJsonObject{{QStringLiteral("storeId"), storeId},
                        {QStringLiteral("totalStoreShare"), storeShare},
                        {QStringLiteral("totalSiteShare"), siteShare},
                        {QStringLiteral("financeProductOrders"), orders}});
}

HttpResponse settlements(RouteContext& ctx) {
  const qint64 storeId = storeIdOf(ctx);
  QList<QJsonObject> rows =
      ctx.store().where(kSettlements, [&](const QJsonObject& s) { return storeId > 0 && financeRouteId(s.value(QStringLiteral("storeId"))) == storeId; });
  return ok(pageOf(rows, ctx, 100));
}

}  // namespace

void registerSellerFinanceRoutes(const Routes& routes) {
  // Server order as seeded: the id 0 bank and the bank without a prefix stay in the list.
  routes.api.get(QStringLiteral("/api/Common/BankCard"), [](RouteContext& ctx) { return ok(pageOf(ctx.store().all(kBanks), ctx, 200)); });
  routes.api.get(QStringLiteral("/api/EndUser/UserBankCard"), listCards);
  routes.api.get(QStringLiteral("/api/EndUser/UserBankCard/{id}"), oneCard);
  routes.api.post(QStringLiteral("/api/EndUser/UserBankCard"), [](RouteContext& ctx) { return saveCard(ctx, true); });
  routes.api.put(QStringLiteral("/api/EndUser/UserBankCard"), [](RouteContext& ctx) { return saveCard(ctx, false); });
  routes.api.del(QStringLiteral("/api/EndUser/UserBankCard"), deleteCard);
  routes.api.get(QStringLiteral("/api/Seller/FinanceStore"), financeStore);
  routes.api.get(QStringLiteral("/api/Seller/Settlement"), settlements);
}

}  // namespace brivel::backend
