// One boarding centre as the boarding finance report lists it ("pansions"), for the finance
// page's centre chips.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace brivel {

struct PansionFinanceInfo {
  int id = 0;
  QString name;
  std::optional<bool> isDaycare;  // only a boolean reads
  bool active = true;             // false only for the boolean false
  bool deleted = false;           // true only for the boolean true
  std::optional<int> providerId;
  std::optional<int> companionId;
  std::optional<double> dailyCommissionPercent;
  std::optional<double> hourlyCommissionPercent;
  bool hasCommission = false;

  static PansionFinanceInfo fromJson(const QJsonObject& row);

  friend bool operator==(const PansionFinanceInfo&, const PansionFinanceInfo&) = default;
};

}  // namespace brivel
