/*
 * Builds the finance records from the back end's JSON and gives them their printed text and hash.
 * The fromJson readers share small helpers that decide how absent, null or oddly typed values are
 * read, so an absent optional field stays empty and an unreadable share counts as zero.
 * FinanceStore puts its order rows through financeOrderKept before it makes records of them, so
 * its list and count cover the kept orders alone. The toString methods share one formatter, whose
 * result the debug operators print, and the hashes cover the same fields that the defaulted
 * equality compares.
 */
#include "app/features/finance/data/finance_records.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPair>
#include <QStringList>

#include <utility>

#include "app/core/finance/bank_card_service.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

bool financePresent(const QJsonValue& value) { return !value.isUndefined() && !value.isNull(); }

// The value's own text when it is there: a text as sent, a number without a needless ".0".
std::optional<QString> financeTextOf(const QJsonValue& value) {
  // Absent and null give no text, while an empty string is present and comes back as an empty
  // text. The two therefore stay apart in equality and in the printed record.
  if (!financePresent(value)) return std::nullopt;
  if (value.isString()) return value.toString();
  if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  // The shortest form that reads back as the same double: 12.0 becomes "12" and 12.5 stays "12.5",
  // so an id sent as the number 12 gives the same record as one sent as the text "12".
  if (value.isDouble()) return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
  // Only an object or an array gets this far; it is kept as compact JSON, so an unexpected shape
  // still shows up in the record.
  return QString::fromUtf8(value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

std::optional<int> financeIntOrNone(const QJsonValue& value) {
  const std::optional<qint64> whole = jsonInteger(value);
  // The optional keeps an unreadable number apart from a real 0, a difference BankCard relies on
  // for its user and bank ids.
  if (!whole) return std::nullopt;
  return int(*whole);
}

// The overloads let each toString list its fields alike whatever their type. Texts are printed
// without quotes, so an absent value and the text "null" look the same in the output.
QString financeShown(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }
QString financeShown(const std::optional<int>& number) { return number ? QString::number(*number) : QStringLiteral("null"); }
QString financeShown(double number) { return QString::number(number, 'g', QLocale::FloatingPointShortest); }
QString financeShown(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

// "Name(a: 1, b: 2)".
QString financeRecordText(const char* name, const QList<QPair<const char*, QString>>& fields) {
  QStringList parts;
  for (const auto& [key, value] : fields) parts << QLatin1String(key) + QStringLiteral(": ") + value;
  return QLatin1String(name) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace

double financeShareOf(const QJsonValue& value) { return jsonNumber(value).value_or(0); }

bool financeOrderKept(const QJsonObject& row) {
  // Strictly above zero: a store share of 0 with a site share of 50 keeps the row, while two
  // shares that are zero, negative or unreadable drop it.
  return financeShareOf(row.value(QStringLiteral("storeShare"))) > 0 || financeShareOf(row.value(QStringLiteral("siteShare"))) > 0;
}

FinanceProductOrder FinanceProductOrder::fromJson(const QJsonObject& row) {
  FinanceProductOrder order;
  order.productOrderId = financeTextOf(row.value(QStringLiteral("productOrderId"))).value_or(QString());
  order.orderCode = financeTextOf(row.value(QStringLiteral("orderCode")));
  order.buyerFullName = financeTextOf(row.value(QStringLiteral("buyerFullName")));
  order.paymentPrice = financeShareOf(row.value(QStringLiteral("paymentPrice")));
  order.commissionPercent = financeShareOf(row.value(QStringLiteral("commissionPercent")));
  order.storeShare = financeShareOf(row.value(QStringLiteral("storeShare")));
  order.siteShare = financeShareOf(row.value(QStringLiteral("siteShare")));
  order.statusLabel = financeTextOf(row.value(QStringLiteral("statusLabel")));
  order.permitted = BankCardService::asBool(row.value(QStringLiteral("permitted")));
  return order;
}

FinanceStore FinanceStore::fromJson(const QJsonObject& summary) {
  FinanceStore store;
  // A missing or non-array value reads as an empty array and leaves the store without orders. The
  // isObject test comes first because toObject() would turn any other entry into an empty row.
  for (const QJsonArray jsonList = summary.value(QStringLiteral("financeProductOrders")).toArray(); const QJsonValue& row : jsonList)
    if (row.isObject() && financeOrderKept(row.toObject())) store.orders.append(FinanceProductOrder::fromJson(row.toObject()));
  store.storeId = int(BankCardService::asInt(summary.value(QStringLiteral("storeId"))));
  // Counted from the list just built, not read from the reply: three rows of which one has no
  // positive share give 2. It has to come after the loop.
  store.productOrderCount = int(store.orders.size());
  // The totals are the server's own and are not summed here, so they need not match the kept
  // orders.
  store.totalStoreShare = financeShareOf(summary.value(QStringLiteral("totalStoreShare")));
  store.totalSiteShare = financeShareOf(summary.value(QStringLiteral("totalSiteShare")));
  return store;
}

BankCard BankCard::fromJson(const QJsonObject& row) {
  BankCard card;
  // The card's own id falls back on 0, while the two ids below stay empty when they cannot be
  // read.
  card.id = financeIntOrNone(row.value(QStringLiteral("id"))).value_or(0);
  card.userId = financeIntOrNone(row.value(QStringLiteral("userId")));
  card.bankCardId = financeIntOrNone(row.value(QStringLiteral("bankCardId")));
  card.cardNumber = financeTextOf(row.value(QStringLiteral("cardNumber")));
  card.shebaNumber = financeTextOf(row.value(QStringLiteral("shebaNumber")));
  card.cardHolderName = financeTextOf(row.value(QStringLiteral("cardHolderName")));
  card.adminDetail = financeTextOf(row.value(QStringLiteral("adminDetail")));
  card.createDate = financeTextOf(row.value(QStringLiteral("createDate")));
  card.approved = BankCardService::asBool(row.value(QStringLiteral("approved")));
  // The bank's fields come from the nested bank when it carries them, else from the card.
  const QJsonValue nested = row.value(QStringLiteral("bankCard"));
  const QJsonObject bank = nested.isObject() ? nested.toObject() : QJsonObject();
  // Pairing each key with a pointer to its field puts both through one rule. Each key falls back
  // by itself: a nested bank with a name but a null prefix gives its own name and the card's
  // prefix. An empty text in the nested bank counts as present and is not replaced.
  for (const auto& [key, field] : {std::pair{"bankName", &card.bankName}, std::pair{"cardPrefix", &card.cardPrefix}}) {
    const QJsonValue own = bank.value(QLatin1String(key));
    *field = financeTextOf(financePresent(own) ? own : row.value(QLatin1String(key)));
  }
  return card;
}

QString FinanceProductOrder::toString() const {
  return financeRecordText("FinanceProductOrder", {{"productOrderId", productOrderId},
                                                   {"orderCode", financeShown(orderCode)},
                                                   {"buyerFullName", financeShown(buyerFullName)},
                                                   {"paymentPrice", financeShown(paymentPrice)},
                                                   {"commissionPercent", financeShown(commissionPercent)},
                                                   {"storeShare", financeShown(storeShare)},
                                                   {"siteShare", financeShown(siteShare)},
                                                   {"statusLabel", financeShown(statusLabel)},
                                                   {"permitted", financeShown(permitted)}});
}

QString FinanceStore::toString() const {
  QStringList list;
  // Each order is printed whole, so the store's text grows with its list.
  for (const FinanceProductOrder& order : orders) list << order.toString();
  return financeRecordText("FinanceStore", {{"storeId", QString::number(storeId)},
                                            {"productOrderCount", QString::number(productOrderCount)},
                                            {"totalStoreShare", financeShown(totalStoreShare)},
                                            {"totalSiteShare", financeShown(totalSiteShare)},
                                            {"orders", QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']')}});
}

QString BankCard::toString() const {
  return financeRecordText("BankCard", {{"id", QString::number(id)},
                                        {"userId", financeShown(userId)},
                                        {"cardNumber", financeShown(cardNumber)},
                                        {"shebaNumber", financeShown(shebaNumber)},
                                        {"bankCardId", financeShown(bankCardId)},
                                        {"cardHolderName", financeShown(cardHolderName)},
                                        {"approved", financeShown(approved)},
                                        {"bankName", financeShown(bankName)},
                                        {"cardPrefix", financeShown(cardPrefix)},
                                        {"adminDetail", financeShown(adminDetail)},
                                        {"createDate", financeShown(createDate)}});
}

namespace {
using ::qHash;
// An absent text still stirs the seed, with -1 in its place, so the position of a missing field
// counts in the result. The global qHash has to be named above because this namespace's own
// overloads would hide it for plain numbers.
size_t financeHashOf(const std::optional<QString>& text, size_t seed) { return text ? qHash(*text, seed) : qHash(-1, seed); }
size_t financeHashOf(const std::optional<int>& number, size_t seed) { return number ? qHash(*number, seed) : qHash(-1.5, seed); }
}  // namespace

size_t qHash(const FinanceProductOrder& o, size_t seed) {
  using ::qHash;
  // The plain fields go in together and the optional ones follow one by one, each result being the
  // seed of the next. Equal orders must hash alike, so nothing may be added here that equality
  // does not compare.
  seed = qHashMulti(seed, o.productOrderId, o.paymentPrice, o.commissionPercent, o.storeShare, o.siteShare, o.permitted);
  seed = financeHashOf(o.orderCode, seed);
  seed = financeHashOf(o.buyerFullName, seed);
  return financeHashOf(o.statusLabel, seed);
}

size_t qHash(const FinanceStore& s, size_t seed) {
  using ::qHash;
  seed = qHashMulti(seed, s.storeId, s.productOrderCount, s.totalStoreShare, s.totalSiteShare);
  // Chaining the seed makes the sequence of the orders count, in line with the list's equality.
  // The overload for an order is found through its argument's namespace, beside the global ones
  // named above.
  for (const FinanceProductOrder& order : s.orders) seed = qHash(order, seed);
  return seed;
}

size_t qHash(const BankCard& c, size_t seed) {
  using ::qHash;
  seed = qHashMulti(seed, c.id, c.approved);
  seed = financeHashOf(c.userId, seed);
  seed = financeHashOf(c.bankCardId, seed);
  // Pointers spare copying the seven texts. Their sequence is part of the hash: a text in one
  // field and absent in the next gives a different chain from the reverse.
  for (const std::optional<QString>* text :
       {&c.cardNumber, &c.shebaNumber, &c.cardHolderName, &c.bankName, &c.cardPrefix, &c.adminDetail, &c.createDate})
    seed = financeHashOf(*text, seed);
  return seed;
}

// Without noquote() the stream would put the whole record in quotation marks and escape the
// characters inside it.
QDebug operator<<(QDebug debug, const FinanceProductOrder& order) { return debug.noquote() << order.toString(); }
QDebug operator<<(QDebug debug, const FinanceStore& store) { return debug.noquote() << store.toString(); }
QDebug operator<<(QDebug debug, const BankCard& card) { return debug.noquote() << card.toString(); }

}  // namespace brivel
