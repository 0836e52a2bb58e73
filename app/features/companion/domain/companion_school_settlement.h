// One settlement the platform paid a school or a boarding centre, as the settlement history lists
// it.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace brivel {

struct SchoolSettlement {
  std::optional<QDateTime> createDate;  // parseTehranWallClock of the text sent
  double paidPrice = 0;
  QString trackingCode;  // empty for none or the text "null"
  int itemCount = 0;
  QString cardLastFour;  // empty when the card number is shorter than four

  static SchoolSettlement fromJson(const QJsonObject& row);

  friend bool operator==(const SchoolSettlement&, const SchoolSettlement&) = default;
};

}  // namespace brivel
