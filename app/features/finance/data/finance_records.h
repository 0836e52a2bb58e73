// The seller's finance records as the back end sends them: the store's finance summary with the
// split of every paid order, the user's bank cards as the seller screens see them, and the result
// of the finance page's combined load. Value records: equal when every field is, with a hash and
// a text form for logs and test output ("FinanceStore(storeId: 501, ...)").
#pragma once

#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/finance/finance_data.h"

namespace brivel {

struct FinanceProductOrder {
  QString productOrderId;  // empty when absent
  std::optional<QString> orderCode;
  std::optional<QString> buyerFullName;
  double paymentPrice = 0;
  double commissionPercent = 0;
  double storeShare = 0;
  double siteShare = 0;
  std::optional<QString> statusLabel;
  bool permitted = false;  // the order's share was released for settlement

  static FinanceProductOrder fromJson(const QJsonObject& row);
  QString toString() const;
  friend bool operator==(const FinanceProductOrder&, const FinanceProductOrder&) = default;
};

struct FinanceStore {
  int storeId = 0;
  int productOrderCount = 0;  // of `orders`, after the filter
  double totalStoreShare = 0;
  double totalSiteShare = 0;
  // The orders with a positive store share or, failing that, a positive platform share.
  QList<FinanceProductOrder> orders;

  // From the summary object (the reply's "data").
  static FinanceStore fromJson(const QJsonObject& summary);
  QString toString() const;
  friend bool operator==(const FinanceStore&, const FinanceStore&) = default;
};

struct BankCard {
  int id = 0;
  std::optional<int> userId;
  std::optional<QString> cardNumber;
  std::optional<QString> shebaNumber;
  std::optional<int> bankCardId;  // the bank's id
  std::optional<QString> cardHolderName;
  bool approved = false;
  std::optional<QString> bankName;
  std::optional<QString> cardPrefix;
  std::optional<QString> adminDetail;  // the reviewer's note on a rejected card
  std::optional<QString> createDate;   // as sent

  static BankCard fromJson(const QJsonObject& row);
  QString toString() const;
  friend bool operator==(const BankCard&, const BankCard&) = default;
};

struct FinanceLoad {
  FinanceData data;
  // One line per part that failed, in request order; none when every part arrived.
  std::optional<QString> warning;
};

size_t qHash(const FinanceProductOrder& order, size_t seed = 0);
size_t qHash(const FinanceStore& store, size_t seed = 0);
size_t qHash(const BankCard& card, size_t seed = 0);

QDebug operator<<(QDebug debug, const FinanceProductOrder& order);
QDebug operator<<(QDebug debug, const FinanceStore& store);
QDebug operator<<(QDebug debug, const BankCard& card);

// The share readers of the finance summary: a number as it is, else its text parsed, else 0.
double financeShareOf(const QJsonValue& value);
// Kept when the store share is positive or, failing that, the platform share.
bool financeOrderKept(const QJsonObject& row);

}  // namespace brivel
