// The file of one centre reservation in a bottom sheet: "جزئیات رزرو" with a spinner while the
// reservation is read again, then the shared detail body (service, owner, pets with their
// records, invoice, notes, clinical report) and, for a reservation left unpaid, the debt section
// whose "دریافت شد" closes the sheet with yes. Chat and call close the sheet and go to the
// reserve's chat or call page.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

#include "app/features/companion/domain/companion_reservation_data.h"

class QVBoxLayout;

namespace brivel {

class CompanionReservationsViewModel;
class HttpClient;

using CompanionNavigate = std::function<void(const QString& location)>;

// "هزینه‌ی پرداخت‌نشده": amount, date, the settlement or, while the debt is open, the hint and
// the button that runs `onReceived`.
QWidget* companionReservationDebtSection(const CompanionReservation& reservation, std::function<void()> onReceived);

class CompanionReservationDetailSheet : public QWidget {
  Q_OBJECT
 public:
  // Reads the reservation again through `model` (its list copy stands in when that fails).
  CompanionReservationDetailSheet(CompanionReservationsViewModel& model, CompanionReservation listed, CompanionNavigate navigate,
                                  HttpClient* client = nullptr, QWidget* parent = nullptr);

  bool isLoading() const { return !shown_; }
  const std::optional<CompanionReservation>& shown() const { return shown_; }

 Q_SIGNALS:
  void loaded();

 private:
  QCoro::Task<void> load(qint64 id);
  void showFile(const CompanionReservation& reservation);
  void leaveFor(const QString& location);

  QPointer<CompanionReservationsViewModel> model_;
  CompanionReservation listed_;
  CompanionNavigate navigate_;
  HttpClient* client_;
  QVBoxLayout* layout_;
  QWidget* current_ = nullptr;
  std::optional<CompanionReservation> shown_;
};

// Opens the sheet over the overlay host of `context`; true only when "دریافت شد" closed it.
QCoro::Task<bool> showCompanionReservationDetails(QWidget* context, CompanionReservationsViewModel& model, CompanionReservation listed,
                                                  CompanionNavigate navigate, HttpClient* client = nullptr);

}  // namespace brivel
