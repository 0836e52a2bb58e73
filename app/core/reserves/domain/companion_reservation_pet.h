// The pet of a reserve, as every reserve view of the service panels shows it. The readers of the
// reserve kit fill it from the many JSON shapes the back end sends; the centre's reserve reader
// fills it from its own. Every text is trimmed and never null: a missing fact is empty.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace brivel {

struct CompanionReservationPet {
  qint64 id = 0;                      // the user pet's id; 0 when unknown
  QString name;
  std::optional<QString> pictureUrl;  // a full URL
  QString age;                        // a display text
  QString kindName;
  QString breedName;
  QString sex;                        // "نر", "ماده", a server text or empty
  QString weight;                     // as sent
  QString size;                       // as sent (a size code)
  QString birthday;                   // the raw date text as sent
  QString microChipCode;
  bool isSterile = false;
  QString specificDisease;
  QString specificMedicine;

  bool operator==(const CompanionReservationPet&) const = default;
};

}  // namespace brivel
