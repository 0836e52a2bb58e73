// The seller's finance from the back end: the store's finance summary (the store's and the
// platform's share of every paid order), the store's settlements and the user's bank cards,
// assembled into the one FinanceData of the finance dashboard. Stateless over the transport it
// is given; nothing is cached or retried.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/finance/finance_data.h"
#include "app/features/finance/data/finance_records.h"

namespace brivel {

class HttpClient;

// What the combined load gathered, before it is assembled.
struct FinanceLoadParts {
  QJsonObject summary;  // the unfiltered summary: the one part that must arrive
  QJsonObject payable;  // "Permitted" false; empty when it failed
  QJsonObject settled;  // "Permitted" true; empty when it failed
  QList<FinanceBankCard> bankCards;
  QList<FinanceBankOption> bankOptions;
  QList<FinanceSettlement> settlements;
  QStringList warnings;  // in request order
};

class FinanceRepository {
 public:
  static inline const QString kSummaryPath = QStringLiteral("/api/Seller/FinanceStore");
  static inline const QString kSettlementPath = QStringLiteral("/api/Seller/Settlement");

  // `transport` must outlive the repository and every call it started.
  explicit FinanceRepository(HttpClient& transport);
  // Over DioClient::instance().
  FinanceRepository();

  // The store's finance summary; a refusal fails with ApiException, request failures pass on.
  QCoro::Task<FinanceStore> getFinanceStore();
  // The user's cards in server order; a refusal fails with ApiException.
  QCoro::Task<QList<BankCard>> getBankCards();
  // Six requests one after the other: the summary (its failure fails the load), the payable and
  // the settled summaries, the cards, the banks and the settlements, each of the five falling
  // back on its own with a warning line.
  QCoro::Task<FinanceLoad> loadFinanceData();

  // The dashboard's data from the gathered parts (pure; the benchmark times it).
  static FinanceLoad assemble(const FinanceLoadParts& parts);
  // One order row as a ledger transaction.
  static FinanceTransaction toTransaction(const QJsonObject& row);
  // Where the order's parcel stands with the buyer; empty when nothing is known.
  static QString receiptLabel(const QJsonObject& row);
  // The row carries "goodsPrice", "deliveryPrice" and "netCommissionAmount", none null.
  static bool hasSplit(const QJsonObject& row);
  // Fails with ApiException when "isSuccess" is exactly false: the first "messages" entry's
  // "item1", else its "item2", else its own text, else BankCardService::kRefused.
  static void throwIfFailed(const QJsonObject& body);
  // The objects of a list reply; a "data" object with an "id" but no list is a list of itself.
  static QList<QJsonObject> collectListMaps(const QJsonValue& body);

 private:
  HttpClient& transport_;
};

}  // namespace brivel
