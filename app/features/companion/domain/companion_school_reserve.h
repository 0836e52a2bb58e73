// A school enrolment as the completion reads it: its id, its school and its amounts. The school
// panel reads the rest of the record itself.
#pragma once

#include <QJsonObject>

#include <optional>

namespace brivel {

struct CompanionSchoolReserve {
  qint64 id = 0;
  qint64 schoolId = 0;  // the course's "schoolId", else the nested school's "id"
  double price = 0;
  double paymentPrice = 0;
  double rebatePrice = 0;
  double walletPrice = 0;

  // None without an id. Amounts as numbers or numeric text; 0 when absent.
  static std::optional<CompanionSchoolReserve> fromJson(const QJsonObject& json);
};

}  // namespace brivel
