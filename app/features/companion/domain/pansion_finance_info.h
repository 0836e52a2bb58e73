// One boarding centre as the boarding finance report lists it, for the finance page's centre chips.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace brivel {

struct PansionFinanceInfo {
  int id = 0;
  QString name;
  bool isDayCare = false;
  bool active = false;
  bool deleted = false;
  std::optional<int> providerId;
  std::optional<int> companionId;
  // The platform's share of this centre's reserves: a percentage or a fixed amount.
  std::optional<double> commission;
  bool commissionIsPercent = true;

  static PansionFinanceInfo fromJson(const QJsonObject& row);

  friend bool operator==(const PansionFinanceInfo&, const PansionFinanceInfo&) = default;
};

}  // namespace brivel
