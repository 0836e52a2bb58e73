/*
 * Turns status codes, whether they arrive as names, numeric ids or state objects, into the
 * server's code names, and from those into a tone and title. One constant table feeds two hashes,
 * by name and by id. Label lookup reduces a row's state fields to a code name, and the two
 * reservation rules, the label shown and the paid check, then compare those names in a fixed order
 * of precedence. Templates let the same rules run over Qt's JSON values and the byte reader's.
 */
#include "app/core/status/code_status.h"

#include "app/core/utils/json_read.h"

#include <QHash>

#include <array>
#include <climits>

namespace brivel {
namespace {

using Kind = CompanionStatusKind;

// Plain literals only, so the table can be constexpr; the QStrings are made once, when CodeTables
// is built.
struct CodeRow {
  const char* name;
  int id;
  const char16_t* title;
  Kind kind;
};

// In id order.
constexpr CodeRow kCodes[] = {
    {"Comment_NotChecked", 1, u"در انتظار تأیید", Kind::pending},
    {"Comment_Accept", 2, u"تأیید شده", Kind::success},
    {"Comment_Reject", 3, u"رد شده", Kind::danger},
    {"ProductOrderStatus_Insert", 15, u"ثبت شده", Kind::pending},
    {"ProductOrderStatus_Proccess", 16, u"در حال پردازش", Kind::progress},
    {"ProductOrderStatus_Send", 17, u"ارسال شده", Kind::progress},
    {"ProductOrderStatus_Delivered", 18, u"تحویل داده شده", Kind::success},
    {"ProductOrderState_Canceled", 21, u"لغو شده", Kind::danger},
    {"CompanianReserveState_Registered", 30, u"ثبت شده", Kind::pending},
    {"CompanianReserveState_PrePaid", 31, u"پیش\u200cپرداخت شده", Kind::progress},
    {"CompanianReserveState_Paid", 32, u"پرداخت شده", Kind::progress},
    {"CompanianReserveState_Complete", 33, u"تکمیل شده", Kind::success},
    {"OperatorState_InComplete", 34, u"تکمیل نشده", Kind::pending},
    {"OperatorState_Complete", 35, u"تکمیل شده", Kind::success},
    {"OperatorState_Cancelled", 36, u"لغو شده", Kind::danger},
    {"PansionReserveState_Registered", 46, u"ثبت شده", Kind::pending},
    {"PansionReserveState_Paid", 47, u"پرداخت شده", Kind::progress},
    {"PansionReserveState_Complete", 48, u"تکمیل شده", Kind::success},
    {"TripStatus_Requested", 75, u"درخواست شده", Kind::pending},
    {"TripStatus_Accepted", 76, u"پذیرفته شده", Kind::progress},
    {"TripStatus_Canceled", 77, u"لغو شده", Kind::danger},
    {"TripStatus_Compeleted", 78, u"تکمیل شده", Kind::success},
    {"DriverStatus_Accepted", 80, u"پذیرفته شده", Kind::progress},
    {"DriverStatus_Rejected", 81, u"رد شده", Kind::danger},
};

// What a code name maps to: the id for codeIdOf and the tone and title for codeStatus.
struct Entry {
  int id;
  CodeStatus status;
};

// Both directions of the table, built once on first use.
struct CodeTables {
  QHash<QString, Entry> byName;
  QHash<int, QString> seedLabels;  // id → code name

  // QHash::insert replaces an existing key, so names and ids must each stay unique in kCodes; with
  // a repeated id, the later row's name would win.
  CodeTables() {
    for (const CodeRow& row : kCodes) {
      const QString name = QLatin1StringView(row.name);
      byName.insert(name, Entry{row.id, CodeStatus{row.kind, QString::fromUtf16(row.title)}});
      seedLabels.insert(row.id, name);
    }
  }
};

// A function-local static is initialised once even when several threads make the first call, and
// is only read afterwards.
const CodeTables& tables() {
  static const CodeTables t;
  return t;
}

}  // namespace

std::optional<CodeStatus> codeStatus(const QString& name) {
  const auto& byName = tables().byName;
  const auto it = byName.constFind(name);
  if (it == byName.cend()) return std::nullopt;
  return it->status;
}

// 0 means unknown here, so no row may use it as an id. "ProductOrderStatus_Send" gives 17.
int codeIdOf(const QString& name) {
  const auto& byName = tables().byName;
  const auto it = byName.constFind(name);
  return it == byName.cend() ? 0 : it->id;
}

namespace {

// codeLabelOf over the field's value and the value under field + "Id"; written once for Qt's
// values and the byte reader's.
template <class V>
QString codeLabelOfValues(const V& value, const V& id) {
  // A non-empty label wins over any id and is returned without a table lookup, so callers can
  // receive a name that the table does not hold.
  if (value.isObject()) {
    const QString label = jsonText(value.toObject().value(QLatin1StringView("label")));
    if (!label.isEmpty()) return label;
  }
  V idValue = id;
  // The object's own "id" is used only when the separate id value is missing or null. A separate
  // id that is present but unreadable does not fall back to it.
  if ((idValue.isUndefined() || idValue.isNull()) && value.isObject()) {
    idValue = value.toObject().value(QLatin1StringView("id"));
  }
  // A plain number stored under `field` itself is not an id.
  const std::optional<qint64> known = jsonInteger(idValue);
  // Checked before narrowing to int: 4294967326 is 2^32 + 30 and could otherwise wrap to 30 and
  // pass for a registered reservation.
  if (!known || *known < INT_MIN || *known > INT_MAX) return {};
  return tables().seedLabels.value(int(*known));
}

}  // namespace

QString codeLabelOf(const QJsonObject& json, const QString& field) {
  return codeLabelOfValues(json.value(field), json.value(field + QLatin1String("Id")));
}

QString codeLabelOf(const QJsonValue& field, const QJsonValue& id) { return codeLabelOfValues(field, id); }

QString reserveStatusLabel(const QJsonObject& json) {
  return reserveStatusLabel(ReserveStateFields{json.value(QLatin1StringView("operatorState")), json.value(QLatin1StringView("operatorStateId")),
                                               json.value(QLatin1StringView("state")), json.value(QLatin1StringView("stateId")),
                                               json.value(QLatin1StringView("isCancel")), json.value(QLatin1StringView("isReserved"))});
}

// The first match wins, so the order of the tests is the rule. Both cancellation signs come before
// completion: operatorStateId 35 together with a true isCancel gives "OperatorState_Cancelled",
// not the complete state. The operator's completion in turn outranks the reservation's own state,
// so operatorStateId 35 with stateId 31 shows as complete.
QString reserveStatusLabel(const ReserveStateFields& fields) {
  const QString cancelled = QStringLiteral("OperatorState_Cancelled");
  const QString complete = QStringLiteral("CompanianReserveState_Complete");
  const QString paid = QStringLiteral("CompanianReserveState_Paid");
  const QString prePaid = QStringLiteral("CompanianReserveState_PrePaid");

  const QString operatorState = codeLabelOfValues(fields.operatorState, fields.operatorStateId);
  const QString state = codeLabelOfValues(fields.state, fields.stateId);
  if (operatorState == cancelled) return cancelled;
  if (jsonBool(fields.isCancel).value_or(false)) return cancelled;
  if (operatorState == QLatin1String("OperatorState_Complete")) return complete;
  if (state == complete) return complete;
  if (state == paid) return paid;
  if (state == prePaid) return prePaid;
  // Reached only when no state settled the label; a reserved row then shows as prepaid.
  if (jsonBool(fields.isReserved).value_or(false)) return prePaid;
  return QStringLiteral("CompanianReserveState_Registered");
}

namespace {

// The keys the rule reads, sorted, taken in one pass over the row.
enum PaidKey : std::size_t { k_isReserved, k_operatorState, k_operatorStateId, k_paymentPrice, k_state, k_stateId, k_walletPrice, kPaidKeyCount };
// Must list the keys in the order of PaidKey, because the enum values index the array that is
// filled from this list.
constexpr std::array<QLatin1StringView, kPaidKeyCount> kPaidKeys{QLatin1StringView("isReserved"),      QLatin1StringView("operatorState"),
                                                                QLatin1StringView("operatorStateId"), QLatin1StringView("paymentPrice"),
                                                                QLatin1StringView("state"),           QLatin1StringView("stateId"),
                                                                QLatin1StringView("walletPrice")};

// Signs of payment are tested first, then the registered state, and the prices last. Cancellation
// plays no part in this rule.
template <class V>
bool servicePaidOf(const ServicePaidFields<V>& v) {
  const QString state = codeLabelOfValues(v.state, v.stateId);
  if (state == QLatin1String("CompanianReserveState_Paid") ||
      state == QLatin1String("CompanianReserveState_PrePaid") ||
      state == QLatin1String("CompanianReserveState_Complete")) {
    return true;
  }
  // Tested before the registered state, so a registered row with a true isReserved counts as paid.
  if (jsonBool(v.isReserved).value_or(false)) return true;
  if (codeLabelOfValues(v.operatorState, v.operatorStateId) == QLatin1String("OperatorState_Complete")) {
    return true;
  }
  // Returns before the prices are looked at, so a positive price does not make a registered row
  // paid.
  if (state == QLatin1String("CompanianReserveState_Registered")) return false;
  const bool hasPayment = !v.paymentPrice.isUndefined();
  const bool hasWallet = !v.walletPrice.isUndefined();
  // With neither price key in the row there is nothing to judge by, and the row counts as paid. A
  // null price is present and does not take this way out.
  if (!hasPayment && !hasWallet) return true;
  const double payment = jsonNumber(v.paymentPrice).value_or(0);
  const double wallet = jsonNumber(v.walletPrice).value_or(0);
  // A price that cannot be read adds 0. Payment 0 with wallet 50000 gives 50000 and counts as
  // paid; 0 with 0 does not.
  return payment + wallet > 0;
}

template <class O>
bool servicePaidOf(const O& json) {
  using V = decltype(json.value(QLatin1StringView("")));
  std::array<V, kPaidKeyCount> v;
  // A default QJsonValue is null, which the price test takes as present. Starting from undefined
  // keeps a key that is not found recognisable as missing.
  v.fill(V(QJsonValue::Undefined));
  jsonReadFields(json, kPaidKeys, v);
  // The argument's type selects the more specialised ServicePaidFields overload above, so this
  // does not call itself.
  return servicePaidOf(ServicePaidFields<V>{v[k_isReserved], v[k_operatorState], v[k_operatorStateId], v[k_paymentPrice], v[k_state],
                                            v[k_stateId], v[k_walletPrice]});
}

}  // namespace

bool isServiceReservePaid(const QJsonObject& json) { return servicePaidOf(json); }
bool isServiceReservePaid(const JsonBytesObject& json) { return servicePaidOf(json); }
bool isServiceReservePaid(const ServicePaidFields<QJsonValue>& fields) { return servicePaidOf(fields); }
bool isServiceReservePaid(const ServicePaidFields<JsonBytesValue>& fields) { return servicePaidOf(fields); }

}  // namespace brivel
