// The platform's settlements to a school or a boarding centre: one row per settlement (amount,
// then date, item count, card and tracking code), under an optional header, pull to refresh.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "app/features/companion/domain/companion_school_settlement.h"

namespace brivel {

struct SettlementHistoryArgs {
  QList<SchoolSettlement> settlements;
  std::function<QCoro::Task<void>()> onRefresh;
  QString unit;          // after the item count ("رزرو")
  QString emptyMessage;  // under the empty state's title
  QWidget* header = nullptr;  // owned
};

// The amount line and the detail line of one row.
QString settlementAmountText(const SchoolSettlement& settlement);
QString settlementDetailText(const SchoolSettlement& settlement, const QString& unit);

class SettlementHistoryList : public QWidget {
  Q_OBJECT
 public:
  explicit SettlementHistoryList(SettlementHistoryArgs args, QWidget* parent = nullptr);

  int rowCount() const { return rows_; }

 private:
  int rows_ = 0;
};

}  // namespace brivel
