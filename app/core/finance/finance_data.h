// One role's finance view data: the records a finance page builds from its loads and hands to
// FinanceDashboard, and the vocabulary sets the pages pick from. Values only; no widgets.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace brivel {

// A labelled amount: an extra line of the income breakdown or of a ledger row.
struct FinanceAmountLine {
  QString label;
  double amount = 0;
  friend bool operator==(const FinanceAmountLine&, const FinanceAmountLine&) = default;
};

struct FinanceTransaction {
  QString code;  // may be empty: the row is then titled by the description
  QString customerName;
  QString description;
  std::optional<QDateTime> date;  // local time
  double totalAmount = 0;
  double siteShare = 0;
  double providerShare = 0;
  QString statusLabel;
  bool isPansion = false;
  bool settled = false;
  bool isSchool = false;
  // Absent: "پانسیون" for a boarding item, "خدمت" otherwise.
  std::optional<QString> kindLabel;
  QList<FinanceAmountLine> lines;
  std::optional<QString> warning;
  friend bool operator==(const FinanceTransaction&, const FinanceTransaction&) = default;
};

struct FinanceSettlement {
  int id = 0;
  std::optional<QDateTime> date;
  double amount = 0;
  QString trackingCode;  // empty while under review
  QString cardNumber;
  int itemCount = 0;
  QString bankName;
  QString cardHolderName;
  QString shebaNumber;
  friend bool operator==(const FinanceSettlement&, const FinanceSettlement&) = default;
};

struct FinanceBankCard {
  int id = 0;
  QString cardNumber;
  QString shebaNumber;
  QString cardHolderName;
  QString bankName;
  bool approved = false;
  std::optional<QDateTime> createDate;
  std::optional<QDateTime> lastUpdateDate;
  QString adminDetail;  // the reviewer's note

  // Editable until its first change after registration: no date of either kind, or the two
  // less than one second apart.
  bool canEdit() const;
  friend bool operator==(const FinanceBankCard&, const FinanceBankCard&) = default;
};

struct FinanceBankOption {
  int bankCardId = 0;
  QString bankName;
  QString prefix;  // one or more six-digit card prefixes
  friend bool operator==(const FinanceBankOption&, const FinanceBankOption&) = default;
};

struct FinanceData {
  double totalIncome = 0;
  int itemCount = 0;
  double siteShare = 0;
  double payableAmount = 0;
  double settledAmount = 0;
  double availableBalance = 0;
  QList<double> chartSeries;  // nothing reads it
  QList<FinanceTransaction> transactions;  // newest first
  QList<FinanceBankCard> bankCards;
  QList<FinanceBankOption> bankOptions;
  QList<FinanceSettlement> settlements;
  QList<FinanceAmountLine> breakdown;

  // May be negative.
  double netIncome() const { return totalIncome - siteShare; }
  friend bool operator==(const FinanceData&, const FinanceData&) = default;
};

struct FinanceLabels {
  QString platformShareLabel;
  bool hasPlatformShare = true;
  QString currency;
  QString unitLabel;
  QString listTitle;
  QString partyName;
  bool showSettlement = false;

  // The set of each finance page; pages pick one and never spell the texts again.
  static const FinanceLabels seller;
  static const FinanceLabels serviceCentre;
  static const FinanceLabels clinic;
  static const FinanceLabels trainer;
  static const FinanceLabels groomer;
  static const FinanceLabels boarding;
  static const FinanceLabels school;
  static const FinanceLabels driverWallet;

  friend bool operator==(const FinanceLabels&, const FinanceLabels&) = default;
};

}  // namespace brivel
