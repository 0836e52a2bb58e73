// The operator's card of one reserve, on the dashboard and the reserves page: the kit's
// reservation card with the desk's menu (the result report, the pet's file and, with a known
// place, the route to the customer).
#pragma once

#include <QStringList>

#include <functional>

#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/features/operator/domain/operator_records.h"

namespace brivel {

// What the card's tap and menu entries do; an unset one leaves its entry out.
struct OperatorCardActions {
  std::function<void(const OperatorReserveItem&)> open;
  std::function<void(const OperatorReserveItem&)> report;
  std::function<void(const OperatorReserveItem&)> records;
  std::function<void(const OperatorReserveItem&)> navigate;
};

// "1404/09/28 | 10:00" from the reserve time (the time label, else the time of day); the raw
// date label without a reserve time.
QString operatorDateTimeLabel(const OperatorReserveItem& item);
// The card's texts and amounts (no menu, no tap).
ReservationCardArgs operatorReservationCardArgs(const OperatorReserveItem& item);
// The menu's entries for `item`, in order. Navigation only with a known point: without one the
// route would start at a made-up place.
QStringList operatorReserveMenuLabels(const OperatorReserveItem& item);

class OperatorReservationCard : public ReservationCard {
  Q_OBJECT
 public:
  OperatorReservationCard(const OperatorReserveItem& item, const OperatorCardActions& actions, QWidget* parent = nullptr);

  qint64 reserveId() const { return id_; }

 private:
  qint64 id_;
};

}  // namespace brivel
