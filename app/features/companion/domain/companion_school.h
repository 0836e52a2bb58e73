// A training school record. The panel selection fills only what its tile shows; the school
// pages read the rest from their own requests.
#pragma once

#include <QString>

#include <optional>

namespace brivel {

struct CompanionSchool {
  int id = 0;
  QString name;
  std::optional<QString> pictureUrl;
  bool approve = false;
  // The admin's note on a refused school; empty when there is none.
  QString approvalValue;
};

}  // namespace brivel
