/*
 * Loads the seller's finance page and turns the server's rows into ledger transactions, totals and
 * a breakdown. loadFinanceData makes its requests one after another, gathers the replies in a
 * FinanceLoadParts and hands that to assemble, which does the arithmetic without any request. Each
 * order row is read once into a FinanceOrderRow, from which both the transaction and the sums are
 * taken, so the two agree. A reply that reports failure becomes an ApiException in throwIfFailed;
 * only the first summary may fail the whole load, while a later step that fails leaves its part
 * empty and adds a warning line.
 */
#include "app/features/finance/data/finance_repository.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLatin1StringView>
#include <QStringView>

#include <array>
#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>

#include "app/core/finance/bank_card_service.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

// Put on a transaction whose row has accountingReviewRequired set to true.
const QString kFinanceReviewWarning = QStringLiteral(
    "این سفارش نیاز به بررسی مالی دارد (سفارش قدیمی، مشترک یا تغییر درصد کمیسیون)؛ این مبالغ سهم قطعی فروشگاه نیست. "
    "برای بررسی با پشتیبانی مالی بریول تماس بگیرید.");
const QString kFinanceFundedLabel = QStringLiteral("تخفیف کالا با هزینه\u200cی بریول");
const QString kFinanceDeliveryLabel = QStringLiteral("هزینه ارسال — سهم بریول");
const QString kFinanceGrossLabel = QStringLiteral("کمیسیون ناخالص");

// Any other body becomes an empty object, so callers can look up keys without testing the shape
// first.
QJsonObject financeMapOf(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }


// A server total, or the computed value standing in when it is absent or unreadable.
double financeTotal(const QJsonObject& summary, const char* key, double standIn) {
  return jsonNumber(summary.value(QLatin1String(key))).value_or(standIn);
}

QString financeWarningLine(const QString& label) { return QStringLiteral("دریافت ") + label + QStringLiteral(" ناموفق بود."); }

QueryItems financeSummaryQuery(std::optional<bool> permitted) {
  QueryItems query;
  // This tests whether a choice was made, not what it is: false still sends Permitted=false, and
  // only an empty optional leaves the filter out and asks for all orders.
  if (permitted) query.append({QStringLiteral("Permitted"), *permitted ? QStringLiteral("true") : QStringLiteral("false")});
  return query;
}

QueryItems financeFirstPage(const QString& size) {
  // Only page 1 is requested, so `size` bounds what a caller can expect to receive.
  return {{QStringLiteral("PageIndex"), QStringLiteral("1")}, {QStringLiteral("PageSize"), size}};
}

QCoro::Task<QJsonObject> financeSummary(HttpClient& transport, std::optional<bool> permitted) {
  const QueryItems query = financeSummaryQuery(permitted);
  const HttpResponse response = co_await transport.get(FinanceRepository::kSummaryPath, query);
  const QJsonObject reply = financeMapOf(response.data);
  // Checked before the data is read, since a refusal would otherwise pass for a summary without
  // orders.
  FinanceRepository::throwIfFailed(reply);
  const QJsonValue data = reply.value(QStringLiteral("data"));
  // A reply without a "data" object is taken to be the summary itself.
  co_return data.isObject() ? data.toObject() : reply;
}

QCoro::Task<QList<FinanceSettlement>> financeSettlements(HttpClient& transport) {
  const QueryItems query = financeFirstPage(QStringLiteral("100"));
  const HttpResponse response = co_await transport.get(FinanceRepository::kSettlementPath, query);
  // A refusal is a failed step, never "no settlements".
  FinanceRepository::throwIfFailed(financeMapOf(response.data));
  QList<FinanceSettlement> settlements;
  for (const QJsonObject& row : FinanceRepository::collectListMaps(response.data)) settlements.append(BankCardService::toSettlement(row));
  co_return settlements;
}

// The fields of an order row the ledger reads.
enum class FinanceOrderField {
  orderCode,
  buyerFullName,
  date,
  createDate,
  orderDate,
  paymentDate,
  createdAt,
  statusLabel,
  userReceived,
  userReceivedAuto,
  sentDate,
  permitted,
  accountingReviewRequired,
  storeShare,
  siteShare,
  goodsPrice,
  deliveryPrice,
  netCommissionAmount,
  paymentPrice,
  commissionAmount,
  // Must stay the last enumerator, because the count below is taken from it.
  brivelFundedAmount,
};
// The last value is 20, so the count is 21. It also sizes the key table: an entry too many does
// not compile, while a forgotten one leaves an empty name that matches no key.
constexpr int kFinanceOrderFieldCount = int(FinanceOrderField::brivelFundedAmount) + 1;

struct FinanceOrderKey {
  QLatin1StringView name;
  FinanceOrderField field;
};

// Each entry carries its own field, so the order of the table is free. Names are matched with
// their exact case.
constexpr std::array<FinanceOrderKey, kFinanceOrderFieldCount> kFinanceOrderKeys{{
    {QLatin1StringView("orderCode"), FinanceOrderField::orderCode},
    {QLatin1StringView("buyerFullName"), FinanceOrderField::buyerFullName},
    {QLatin1StringView("date"), FinanceOrderField::date},
    {QLatin1StringView("createDate"), FinanceOrderField::createDate},
    {QLatin1StringView("orderDate"), FinanceOrderField::orderDate},
    {QLatin1StringView("paymentDate"), FinanceOrderField::paymentDate},
    {QLatin1StringView("createdAt"), FinanceOrderField::createdAt},
    {QLatin1StringView("statusLabel"), FinanceOrderField::statusLabel},
    {QLatin1StringView("userReceived"), FinanceOrderField::userReceived},
    {QLatin1StringView("userReceivedAuto"), FinanceOrderField::userReceivedAuto},
    {QLatin1StringView("sentDate"), FinanceOrderField::sentDate},
    {QLatin1StringView("permitted"), FinanceOrderField::permitted},
    {QLatin1StringView("accountingReviewRequired"), FinanceOrderField::accountingReviewRequired},
    {QLatin1StringView("storeShare"), FinanceOrderField::storeShare},
    {QLatin1StringView("siteShare"), FinanceOrderField::siteShare},
    {QLatin1StringView("goodsPrice"), FinanceOrderField::goodsPrice},
    {QLatin1StringView("deliveryPrice"), FinanceOrderField::deliveryPrice},
    {QLatin1StringView("netCommissionAmount"), FinanceOrderField::netCommissionAmount},
    {QLatin1StringView("paymentPrice"), FinanceOrderField::paymentPrice},
    {QLatin1StringView("commissionAmount"), FinanceOrderField::commissionAmount},
    {QLatin1StringView("brivelFundedAmount"), FinanceOrderField::brivelFundedAmount},
}};

std::optional<FinanceOrderField> financeOrderFieldOf(QStringView key) {
  // front() below needs at least one character. An empty known name is ruled out by the size test,
  // which therefore has to stay ahead of the first-letter test.
  if (key.isEmpty()) return std::nullopt;
  // Length and first letter first: most keys are told apart without comparing them whole.
  for (const FinanceOrderKey& known : kFinanceOrderKeys)
    if (known.name.size() == key.size() && QLatin1Char(known.name.front()) == key.front() && known.name == key) return known.field;
  // An unknown key is no error; the row reader passes over it.
  return std::nullopt;
}

bool financeRowValuePresent(const QJsonValue& value) { return !value.isUndefined() && !value.isNull(); }
// Only a JSON true counts, not the text "true" or the number 1.
bool financeIsTrue(const QJsonValue& value) { return value.isBool() && value.toBool(); }

QString financeReceiptLabelOf(const QJsonValue& received, const QJsonValue& receivedAuto, const QJsonValue& sentDate) {
  // The tests run from the narrowest case to the widest, so their order matters: both flags true
  // means an automatic confirmation, and received alone means the customer confirmed it.
  if (financeIsTrue(received) && financeIsTrue(receivedAuto)) return QStringLiteral("تأیید خودکار دریافت (بی\u200cپاسخ ۷ روز)");
  if (financeIsTrue(received)) return QStringLiteral("مشتری تحویل گرفت");
  // A true value has already returned, so a boolean here is false: the customer said the goods did
  // not arrive. Without any boolean answer, a sent date means the answer is still awaited, and
  // with neither the label is empty.
  if (received.isBool()) return QStringLiteral("مشتری تحویل نگرفت (در پیگیری)");
  if (!jsonText(sentDate).isEmpty()) return QStringLiteral("منتظر پاسخ دریافت");
  return {};
}

// An amount as jsonNumber reads it. A text of plain Latin digits (the server writes some shares
// so) is read here directly: the general text reader converts and copies it several times.
double financeAmount(const QJsonValue& value) {
  if (value.isString()) {
    const QString text = value.toString();
    // At most 15 digits: every such integer is a double exactly, as the general reader gives it.
    if (!text.isEmpty() && text.size() <= 15) {
      double digits = 0;
      bool plain = true;
      for (const QChar c : text) {
        // Persian digits, signs, points and separators all end the quick path and leave the text
        // to jsonNumber.
        if (c < u'0' || c > u'9') {
          plain = false;
          break;
        }
        // "1250" builds up as 1, 12, 125, 1250.
        digits = digits * 10 + (c.unicode() - u'0');
      }
      if (plain) return digits;
    }
  }
  return jsonNumber(value).value_or(0);
}

// One order row read in a single pass over its keys: a summary holds thousands of rows, and a
// keyed look-up in a JSON object is a search each time. Texts are kept as values and read when
// the transaction is built.
struct FinanceOrderRow {
  // A default QJsonValue is null, so a key missing from the row reads the same as one sent as
  // null.
  QJsonValue code, buyer, statusLabel, sentDate, received, receivedAuto;
  // "date", "createDate", "orderDate", "paymentDate", "createdAt": the first readable one counts.
  std::array<QJsonValue, 5> dates;
  bool permitted = false, review = false;
  double storeShare = 0, siteShare = 0, goods = 0, delivery = 0, net = 0, payment = 0, gross = 0, funded = 0;
  // True when goods price, delivery price and net commission are all present. It decides which
  // total the transaction uses and whether its lines are shown.
  bool split = false;

  static FinanceOrderRow read(const QJsonObject& row) {
    using F = FinanceOrderField;
    FinanceOrderRow r;
    bool hasGoods = false, hasDelivery = false, hasNet = false;
    // The amount alone cannot tell a missing price from a price of 0, as both read as 0, so
    // `present` is set from the raw value. A price sent as 0 still counts towards the split.
    const auto amount = [](const QJsonValue& v, double& into, bool* present = nullptr) {
      into = financeAmount(v);
      if (present) *present = financeRowValuePresent(v);
    };
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
      const std::optional<F> field = financeOrderFieldOf(it.key());
      if (!field) continue;
      QJsonValue v = it.value();
      switch (*field) {
        case F::orderCode: r.code = std::move(v); break;
        case F::buyerFullName: r.buyer = std::move(v); break;
        // Each date key has a fixed slot, so the preference in writtenDate does not depend on the
        // order in which the object yields its keys: createDate in slot 1 wins over paymentDate in
        // slot 3.
        case F::date: r.dates[0] = std::move(v); break;
        case F::createDate: r.dates[1] = std::move(v); break;
        case F::orderDate: r.dates[2] = std::move(v); break;
        case F::paymentDate: r.dates[3] = std::move(v); break;
        case F::createdAt: r.dates[4] = std::move(v); break;
        case F::statusLabel: r.statusLabel = std::move(v); break;
        case F::userReceived: r.received = std::move(v); break;
        case F::userReceivedAuto: r.receivedAuto = std::move(v); break;
        case F::sentDate: r.sentDate = std::move(v); break;
        case F::permitted: r.permitted = financeIsTrue(v); break;
        case F::accountingReviewRequired: r.review = financeIsTrue(v); break;
        case F::storeShare: amount(v, r.storeShare); break;
        case F::siteShare: amount(v, r.siteShare); break;
        case F::goodsPrice: amount(v, r.goods, &hasGoods); break;
        case F::deliveryPrice: amount(v, r.delivery, &hasDelivery); break;
        case F::netCommissionAmount: amount(v, r.net, &hasNet); break;
        case F::paymentPrice: amount(v, r.payment); break;
        case F::commissionAmount: amount(v, r.gross); break;
        case F::brivelFundedAmount: amount(v, r.funded); break;
      }
    }
    // Worked out after the loop, because the three keys may come in any order among the others.
    r.split = hasGoods && hasDelivery && hasNet;
    return r;
  }
  // The same rule as financeOrderKept, applied to amounts already read; the two must change
  // together, or the ledger and FinanceStore would list different orders.
  bool kept() const { return storeShare > 0 || siteShare > 0; }
  QString writtenDate() const {
    for (const QJsonValue& date : dates)
      if (QString written = jsonText(date); !written.isEmpty()) return written;
    return {};
  }
};

FinanceTransaction financeTransactionOf(const FinanceOrderRow& order) {
  FinanceTransaction tx;
  tx.code = jsonText(order.code);
  tx.customerName = jsonText(order.buyer);
  if (tx.customerName.isEmpty()) tx.customerName = QStringLiteral("مشتری بریول");
  tx.description = QStringLiteral("سفارش فروشگاه");
  // A date that cannot be parsed leaves tx.date at its default instead of storing an invalid one.
  if (const QDateTime at = parseTehranWallClock(order.writtenDate()); at.isValid()) tx.date = at;
  // With the split known, the total is the goods alone, without delivery; otherwise the payment is
  // the only total there is. Goods of 1000 and a payment of 1050 give 1000 with the split and 1050
  // without.
  tx.totalAmount = order.split ? order.goods : order.payment;
  // The platform's part below is worked out from this and the total: 1000 with a share of 920
  // leaves 80. A share above the total gives 0, not a negative part.
  tx.providerShare = order.storeShare;
  // The share is the server's store share; what the platform keeps is the rest of the same total,
  // so the row, the ledger's sums, the figures and the chart all read total − commission = share
  // (the net commission alone leaves out a discount the platform funded on the store's goods;
  // the breakdown and the row's lines still show each part).
  tx.siteShare = std::max(0.0, tx.totalAmount - tx.providerShare);
  const QString label = jsonText(order.statusLabel);
  const QString receipt = financeReceiptLabelOf(order.received, order.receivedAuto, order.sentDate);
  // The separator appears only between two texts. When either is empty, joining them yields the
  // other one alone, or nothing when both are.
  tx.statusLabel = label.isEmpty() || receipt.isEmpty() ? label + receipt : label + QStringLiteral(" · ") + receipt;
  tx.settled = order.permitted;
  tx.kindLabel = QStringLiteral("کالا");
  if (order.split) {
    tx.lines.reserve(5);
    tx.lines.append({QStringLiteral("پرداخت مشتری"), order.payment});
    tx.lines.append({kFinanceGrossLabel, order.gross});
    // Left out when nothing was funded, so an order has four or five lines.
    if (order.funded > 0) tx.lines.append({kFinanceFundedLabel, order.funded});
    tx.lines.append({kFinanceDeliveryLabel, order.delivery});
    // This is the server's platform share, not tx.siteShare, which is the remainder computed
    // above. The two can differ and are not interchangeable.
    tx.lines.append({QStringLiteral("سهم نهایی بریول"), order.siteShare});
  }
  if (order.review) tx.warning = kFinanceReviewWarning;
  return tx;
}

}  // namespace

FinanceRepository::FinanceRepository(HttpClient& transport) : transport_(transport) {}
FinanceRepository::FinanceRepository() : FinanceRepository(DioClient::instance().httpClient()) {}

// --- Readers ---------------------------------------------------------------------------------

void FinanceRepository::throwIfFailed(const QJsonObject& body) {
  // Only a literal false is a failure. A body without isSuccess, including the empty object made
  // from a non-object reply, passes.
  if (body.value(QStringLiteral("isSuccess")) != QJsonValue(false)) return;
  QString message;
  const QJsonValue messages = body.value(QStringLiteral("messages"));
  if (messages.isArray() && !messages.toArray().isEmpty()) {
    const QJsonValue first = messages.toArray().first();
    if (first.isObject()) {
      // The first text that is not blank wins: {"item1": " ", "item2": "X"} gives "X". With
      // neither usable, the whole object is shown as compact JSON.
      for (const char* key : {"item1", "item2"}) {
        const QJsonValue v = first.toObject().value(QLatin1String(key));
        if (v.isString() && !v.toString().trimmed().isEmpty()) {
          message = v.toString();
          break;
        }
      }
      if (message.isEmpty()) message = QString::fromUtf8(QJsonDocument(first.toObject()).toJson(QJsonDocument::Compact));
    } else if (!first.isNull() && !first.isUndefined()) {
      message = first.isArray() ? QString::fromUtf8(QJsonDocument(first.toArray()).toJson(QJsonDocument::Compact)) : jsonText(first);
    }
  }
  // The trim serves only the test for a blank message, which gives way to the general refusal
  // text; any other message is passed on as it was sent.
  throw ApiException(message.trimmed().isEmpty() ? BankCardService::kRefused : message);
}

QList<QJsonObject> FinanceRepository::collectListMaps(const QJsonValue& body) {
  const QJsonValue data = financeMapOf(body).value(QStringLiteral("data"));
  if (data.isObject()) {
    const QJsonObject inner = data.toObject();
    // A "data" object with an id and neither "list" nor "items" is a single record, returned as a
    // list of one. All other shapes go to listOf with the whole body, not just its data.
    if (!inner.contains(QStringLiteral("list")) && !inner.contains(QStringLiteral("items")) && inner.contains(QStringLiteral("id")))
      return {inner};
  }
  return BankCardService::listOf(body);
}

// The same test as FinanceOrderRow::split, for a row that has not been read; keep both in step.
bool FinanceRepository::hasSplit(const QJsonObject& row) {
  for (const char* key : {"goodsPrice", "deliveryPrice", "netCommissionAmount"}) {
    const QJsonValue v = row.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return false;
  }
  return true;
}

QString FinanceRepository::receiptLabel(const QJsonObject& row) {
  return financeReceiptLabelOf(row.value(QLatin1StringView("userReceived")), row.value(QLatin1StringView("userReceivedAuto")),
                               row.value(QLatin1StringView("sentDate")));
}

FinanceTransaction FinanceRepository::toTransaction(const QJsonObject& row) {
  return financeTransactionOf(FinanceOrderRow::read(row));
}

FinanceLoad FinanceRepository::assemble(const FinanceLoadParts& parts) {
  FinanceData data;
  const QJsonArray rows = parts.summary.value(QLatin1String("financeProductOrders")).toArray();
  data.transactions.reserve(rows.size());
  // Starts true and is cleared by the first kept order without a split, since a breakdown over
  // only some of the orders would not match the totals.
  bool split = true;
  double income = 0, site = 0, provider = 0, unsettled = 0, settled = 0;
  double siteShares = 0, net = 0, gross = 0, funded = 0, delivery = 0;
  for (const QJsonValue& value : rows) {
    if (!value.isObject()) continue;
    const FinanceOrderRow order = FinanceOrderRow::read(value.toObject());
    // Skipped before the split test and the sums, so a dropped row neither adds an amount nor
    // hides the breakdown.
    if (!order.kept()) continue;
    split = split && order.split;
    siteShares += order.siteShare;
    net += order.net;
    gross += order.gross;
    funded += order.funded;
    delivery += order.delivery;
    FinanceTransaction tx = financeTransactionOf(order);
    // The sums are taken from the finished transaction, so the figures add up to the rows shown.
    // Orders of 1000 and 500 with shares of 920 and 450 give an income of 1500, a provider sum of
    // 1370 and a site sum of 130.
    income += tx.totalAmount;
    site += tx.siteShare;
    provider += tx.providerShare;
    (tx.settled ? settled : unsettled) += tx.providerShare;
    data.transactions.append(std::move(tx));
  }
  // Without a kept order the flag would still be true and give a breakdown of zeros.
  split = split && !data.transactions.isEmpty();
  if (split) {
    // The sum of the server's platform shares, unlike `site`, which sums the remainders.
    data.breakdown.append({QStringLiteral("سهم بریول (کمیسیون خالص + ارسال)"), siteShares});
    data.breakdown.append({QStringLiteral("کمیسیون خالص کالا"), net});
    // Gross commission and discount explain the net figure only when something was funded, so they
    // appear together or not at all.
    if (funded > 0) {
      data.breakdown.append({kFinanceGrossLabel, gross});
      data.breakdown.append({kFinanceFundedLabel, funded});
    }
    data.breakdown.append({kFinanceDeliveryLabel, delivery});
  }
  // With no income from the rows, the server's totals stand in: a store total of 920 and a site
  // total of 80 give 1000. If the store total is missing too, the sum of the rows' shares is used.
  data.totalIncome = income > 0 ? income
                                : financeTotal(parts.summary, "totalStoreShare", provider) + financeTotal(parts.summary, "totalSiteShare", 0);
  data.itemCount = int(data.transactions.size());
  // From the same rows as the income, so the share shown beside them is theirs.
  data.siteShare = income > 0 ? site : financeTotal(parts.summary, "totalSiteShare", 0);
  // When its request failed, parts.payable is an empty object, so the sum of the shares not yet
  // permitted is used. The settled amount below falls back on the permitted ones in the same way.
  data.payableAmount = financeTotal(parts.payable, "totalStoreShare", unsettled);
  data.settledAmount = financeTotal(parts.settled, "totalStoreShare", settled);
  data.availableBalance = data.payableAmount;
  data.bankCards = parts.bankCards;
  data.bankOptions = parts.bankOptions;
  data.settlements = parts.settlements;
  // `data` is moved from here and must not be read afterwards.
  FinanceLoad load{std::move(data), std::nullopt};
  if (!parts.warnings.isEmpty()) load.warning = parts.warnings.join(QLatin1Char('\n'));
  return load;
}

// --- Requests --------------------------------------------------------------------------------

QCoro::Task<FinanceStore> FinanceRepository::getFinanceStore() {
  // Taken before the first wait, so nothing after it reads a member of this object. The client
  // itself has to outlive the request.
  HttpClient& transport = transport_;
  const QJsonObject summary = co_await financeSummary(transport, std::nullopt);
  co_return FinanceStore::fromJson(summary);
}

QCoro::Task<QList<BankCard>> FinanceRepository::getBankCards() {
  HttpClient& transport = transport_;
  const QueryItems query = financeFirstPage(QStringLiteral("100"));
  const HttpResponse response = co_await transport.get(BankCardService::kCardsPath, query);
  // A refusal throws here; otherwise it could look like a user without cards.
  throwIfFailed(financeMapOf(response.data));
  QList<BankCard> cards;
  for (const QJsonObject& row : collectListMaps(response.data)) cards.append(BankCard::fromJson(row));
  co_return cards;
}

QCoro::Task<FinanceLoad> FinanceRepository::loadFinanceData() {
  HttpClient& transport = transport_;
  BankCardService cards(transport);
  FinanceLoadParts parts;
  // Outside any try block: the ledger and the fallback sums come from this summary, so its failure
  // ends the load and goes to the caller.
  parts.summary = co_await financeSummary(transport, std::nullopt);
  // Each step below falls back on its own; the load goes on with the next one.
  try {
    // False asks for the orders not yet permitted, the payable part; true in the next step asks
    // for the settled part.
    parts.payable = co_await financeSummary(transport, false);
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("مانده\u200cی قابل تسویه"));
  }
  try {
    parts.settled = co_await financeSummary(transport, true);
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("مبلغ تسویه\u200cشده"));
  }
  // On failure the list stays empty and only the warning tells that apart from a user without
  // cards. The steps run in turn, which keeps the warnings in request order.
  try {
    parts.bankCards = co_await cards.cards();
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("کارت\u200cهای بانکی"));
  }
  try {
    parts.bankOptions = co_await cards.banks();
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("فهرست بانک\u200cها"));
  }
  try {
    parts.settlements = co_await financeSettlements(transport);
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("تاریخچه\u200cی تسویه"));
  }
  co_return assemble(parts);
}

}  // namespace brivel
