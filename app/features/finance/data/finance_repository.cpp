#include "app/features/finance/data/finance_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <exception>
#include <utility>

#include "app/core/finance/bank_card_service.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

const QString kFinanceReviewWarning = QStringLiteral(
    "این سفارش نیاز به بررسی مالی دارد (سفارش قدیمی، مشترک یا تغییر درصد کمیسیون)؛ این مبالغ سهم قطعی فروشگاه نیست. "
    "برای بررسی با پشتیبانی مالی بریول تماس بگیرید.");
const QString kFinanceFundedLabel = QStringLiteral("تخفیف کالا با هزینهی بریول");
const QString kFinanceDeliveryLabel = QStringLiteral("هزینه ارسال — سهم بریول");
const QString kFinanceGrossLabel = QStringLiteral("کمیسیون ناخالص");

QJsonObject financeMapOf(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }


// A server total, or the computed value standing in when it is absent or unreadable.
double financeTotal(const QJsonObject& summary, const char* key, double standIn) {
  return jsonNumber(summary.value(QLatin1String(key))).value_or(standIn);
}

QString financeWarningLine(const QString& label) { return QStringLiteral("دریافت ") + label + QStringLiteral(" ناموفق بود."); }

QueryItems financeSummaryQuery(std::optional<bool> permitted) {
  QueryItems query;
  if (permitted) query.append({QStringLiteral("Permitted"), *permitted ? QStringLiteral("true") : QStringLiteral("false")});
  return query;
}

QueryItems financeFirstPage(const QString& size) {
  return {{QStringLiteral("PageIndex"), QStringLiteral("1")}, {QStringLiteral("PageSize"), size}};
}

QCoro::Task<QJsonObject> financeSummary(HttpClient& transport, std::optional<bool> permitted) {
  const QueryItems query = financeSummaryQuery(permitted);
  const HttpResponse response = co_await transport.get(FinanceRepository::kSummaryPath, query);
  const QJsonObject reply = financeMapOf(response.data);
  FinanceRepository::throwIfFailed(reply);
  const QJsonValue data = reply.value(QStringLiteral("data"));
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

// One order row with its amounts read once: a summary of thousands of rows is read key by key,
// and each look-up in a JSON object costs a search.
struct FinanceOrderRow {
  QJsonObject row;
  double storeShare = 0, siteShare = 0, goods = 0, delivery = 0, net = 0, payment = 0, gross = 0, funded = 0;
  bool split = false;

  static FinanceOrderRow read(QJsonObject row) {
    FinanceOrderRow r;
    const auto number = [&row](const char* key, bool* present = nullptr) {
      const QJsonValue v = row.value(QLatin1String(key));
      if (present) *present = !v.isUndefined() && !v.isNull();
      return jsonNumber(v).value_or(0);
    };
    bool hasGoods = false, hasDelivery = false, hasNet = false;
    r.storeShare = number("storeShare");
    r.siteShare = number("siteShare");
    r.goods = number("goodsPrice", &hasGoods);
    r.delivery = number("deliveryPrice", &hasDelivery);
    r.net = number("netCommissionAmount", &hasNet);
    r.payment = number("paymentPrice");
    r.gross = number("commissionAmount");
    r.funded = number("brivelFundedAmount");
    r.split = hasGoods && hasDelivery && hasNet;
    r.row = std::move(row);
    return r;
  }
  bool kept() const { return storeShare > 0 || siteShare > 0; }
};

FinanceTransaction financeTransactionOf(const FinanceOrderRow& order) {
  const QJsonObject& row = order.row;
  FinanceTransaction tx;
  tx.code = jsonText(row, {"orderCode"});
  tx.customerName = jsonText(row, {"buyerFullName"}, QStringLiteral("مشتری بریول"));
  tx.description = QStringLiteral("سفارش فروشگاه");
  const QDateTime at = jsonDate(QJsonValue(jsonText(row, {"date", "createDate", "orderDate", "paymentDate", "createdAt"})));
  // The system zone held once: QDateTime::toLocalTime asks the C library for the zone again on
  // every call, which dominated a ledger of thousands of rows.
  static const QTimeZone local = QTimeZone::systemTimeZone();
  if (at.isValid()) tx.date = at.toTimeZone(local);
  tx.totalAmount = order.split ? order.goods : order.payment;
  tx.siteShare = order.split ? order.net : order.siteShare;
  tx.providerShare = order.storeShare;
  const QString label = jsonText(row, {"statusLabel"});
  const QString receipt = FinanceRepository::receiptLabel(row);
  tx.statusLabel = label.isEmpty() || receipt.isEmpty() ? label + receipt : label + QStringLiteral(" · ") + receipt;
  tx.settled = row.value(QLatin1String("permitted")) == QJsonValue(true);
  tx.kindLabel = QStringLiteral("کالا");
  if (order.split) {
    tx.lines.reserve(5);
    tx.lines.append({QStringLiteral("پرداخت مشتری"), order.payment});
    tx.lines.append({kFinanceGrossLabel, order.gross});
    if (order.funded > 0) tx.lines.append({kFinanceFundedLabel, order.funded});
    tx.lines.append({kFinanceDeliveryLabel, order.delivery});
    tx.lines.append({QStringLiteral("سهم نهایی بریول"), order.siteShare});
  }
  if (row.value(QLatin1String("accountingReviewRequired")) == QJsonValue(true)) tx.warning = kFinanceReviewWarning;
  return tx;
}

}  // namespace

FinanceRepository::FinanceRepository(HttpClient& transport) : transport_(transport) {}
FinanceRepository::FinanceRepository() : FinanceRepository(DioClient::instance().httpClient()) {}

// --- Readers ---------------------------------------------------------------------------------

void FinanceRepository::throwIfFailed(const QJsonObject& body) {
  if (body.value(QStringLiteral("isSuccess")) != QJsonValue(false)) return;
  QString message;
  const QJsonValue messages = body.value(QStringLiteral("messages"));
  if (messages.isArray() && !messages.toArray().isEmpty()) {
    const QJsonValue first = messages.toArray().first();
    if (first.isObject()) {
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
  throw ApiException(message.trimmed().isEmpty() ? kRefused : message);
}

QList<QJsonObject> FinanceRepository::collectListMaps(const QJsonValue& body) {
  const QJsonObject map = financeMapOf(body);
  const QJsonValue data = map.value(QStringLiteral("data"));
  QJsonValue found;
  if (data.isArray()) {
    found = data;
  } else if (data.isObject()) {
    const QJsonObject inner = data.toObject();
    if (inner.contains(QStringLiteral("list")))
      found = inner.value(QStringLiteral("list"));
    else if (inner.contains(QStringLiteral("items")))
      found = inner.value(QStringLiteral("items"));
    else if (inner.contains(QStringLiteral("id")))
      return {inner};
  } else {
    found = map.contains(QStringLiteral("list")) ? map.value(QStringLiteral("list")) : map.value(QStringLiteral("items"));
  }
  QList<QJsonObject> rows;
  for (const QJsonValue& row : found.toArray())
    if (row.isObject()) rows.append(row.toObject());
  return rows;
}

bool FinanceRepository::hasSplit(const QJsonObject& row) {
  for (const char* key : {"goodsPrice", "deliveryPrice", "netCommissionAmount"}) {
    const QJsonValue v = row.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return false;
  }
  return true;
}

QString FinanceRepository::receiptLabel(const QJsonObject& row) {
  const QJsonValue received = row.value(QStringLiteral("userReceived"));
  if (received == QJsonValue(true) && row.value(QStringLiteral("userReceivedAuto")) == QJsonValue(true))
    return QStringLiteral("تأیید خودکار دریافت (بیپاسخ ۷ روز)");
  if (received == QJsonValue(true)) return QStringLiteral("مشتری تحویل گرفت");
  if (received == QJsonValue(false)) return QStringLiteral("مشتری تحویل نگرفت (در پیگیری)");
  if (!jsonText(row.value(QStringLiteral("sentDate"))).isEmpty()) return QStringLiteral("منتظر پاسخ دریافت");
  return {};
}

FinanceTransaction FinanceRepository::toTransaction(const QJsonObject& row) {
  return financeTransactionOf(FinanceOrderRow::read(row));
}

FinanceLoad FinanceRepository::assemble(const FinanceLoadParts& parts) {
  FinanceData data;
  const QJsonArray rows = parts.summary.value(QLatin1String("financeProductOrders")).toArray();
  data.transactions.reserve(rows.size());
  bool split = true;
  double income = 0, site = 0, provider = 0, unsettled = 0, settled = 0;
  double siteShares = 0, net = 0, gross = 0, funded = 0, delivery = 0;
  for (const QJsonValue& value : rows) {
    if (!value.isObject()) continue;
    const FinanceOrderRow order = FinanceOrderRow::read(value.toObject());
    if (!order.kept()) continue;
    split = split && order.split;
    siteShares += order.siteShare;
    net += order.net;
    gross += order.gross;
    funded += order.funded;
    delivery += order.delivery;
    FinanceTransaction tx = financeTransactionOf(order);
    income += tx.totalAmount;
    site += tx.siteShare;
    provider += tx.providerShare;
    (tx.settled ? settled : unsettled) += tx.providerShare;
    data.transactions.append(std::move(tx));
  }
  split = split && !data.transactions.isEmpty();
  if (split) {
    data.breakdown.append({QStringLiteral("سهم بریول (کمیسیون خالص + ارسال)"), siteShares});
    data.breakdown.append({QStringLiteral("کمیسیون خالص کالا"), net});
    if (funded > 0) {
      data.breakdown.append({kFinanceGrossLabel, gross});
      data.breakdown.append({kFinanceFundedLabel, funded});
    }
    data.breakdown.append({kFinanceDeliveryLabel, delivery});
  }
  data.totalIncome = income > 0 ? income
                                : financeTotal(parts.summary, "totalStoreShare", provider) + financeTotal(parts.summary, "totalSiteShare", 0);
  data.itemCount = int(data.transactions.size());
  data.siteShare = split ? site : financeTotal(parts.summary, "totalSiteShare", site);
  data.payableAmount = financeTotal(parts.payable, "totalStoreShare", unsettled);
  data.settledAmount = financeTotal(parts.settled, "totalStoreShare", settled);
  data.availableBalance = data.payableAmount;
  data.bankCards = parts.bankCards;
  data.bankOptions = parts.bankOptions;
  data.settlements = parts.settlements;
  FinanceLoad load{std::move(data), std::nullopt};
  if (!parts.warnings.isEmpty()) load.warning = parts.warnings.join(QLatin1Char('\n'));
  return load;
}

// --- Requests --------------------------------------------------------------------------------

QCoro::Task<FinanceStore> FinanceRepository::getFinanceStore() {
  HttpClient& transport = transport_;
  const QJsonObject summary = co_await financeSummary(transport, std::nullopt);
  co_return FinanceStore::fromJson(summary);
}

QCoro::Task<QList<BankCard>> FinanceRepository::getBankCards() {
  HttpClient& transport = transport_;
  const QueryItems query = financeFirstPage(QStringLiteral("100"));
  const HttpResponse response = co_await transport.get(kCardsPath, query);
  throwIfFailed(financeMapOf(response.data));
  QList<BankCard> cards;
  for (const QJsonObject& row : collectListMaps(response.data)) cards.append(BankCard::fromJson(row));
  co_return cards;
}

QCoro::Task<FinanceLoad> FinanceRepository::loadFinanceData() {
  HttpClient& transport = transport_;
  BankCardService cards(transport);
  FinanceLoadParts parts;
  parts.summary = co_await financeSummary(transport, std::nullopt);
  // Each step below falls back on its own; the load goes on with the next one.
  try {
    parts.payable = co_await financeSummary(transport, false);
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("ماندهی قابل تسویه"));
  }
  try {
    parts.settled = co_await financeSummary(transport, true);
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("مبلغ تسویهشده"));
  }
  try {
    parts.bankCards = co_await cards.cards();
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("کارتهای بانکی"));
  }
  try {
    parts.bankOptions = co_await cards.banks();
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("فهرست بانکها"));
  }
  try {
    parts.settlements = co_await financeSettlements(transport);
  } catch (...) {
    parts.warnings << financeWarningLine(QStringLiteral("تاریخچهی تسویه"));
  }
  co_return assemble(parts);
}

}  // namespace brivel
