// The running trip's panel over the desk's map: the stage stepper, the passenger with the fare
// and its payment, the place to drive to, and the one main button (the next stage, or clearing a
// finished trip). It keeps no state: the desk rebuilds it from the trip and its busy flag. The
// cancel path (the reason form for instant trips, the support dialog for the rest) is shared with
// the upcoming page.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

#include "app/features/driver/domain/driver_models.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppTextField;
class UrlOpener;

using DriverLoadReasons = std::function<QCoro::Task<QList<CodeItem>>()>;
using DriverCancelSubmit = std::function<QCoro::Task<void>(qint64 reasonId, QString detail)>;

// Four steps; each one current, passed or ahead of the stage.
class TripStageStepper : public QWidget {
  Q_OBJECT
 public:
  TripStageStepper(qint64 stageId, bool isReturnLeg, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {320, 50}; }
  QSize minimumSizeHint() const override { return {200, 50}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qint64 stage_;
  bool returnLeg_;
};

struct ActiveTripActions {
  std::function<QCoro::Task<void>()> onNextStage;
  std::function<void()> onDismiss;
  DriverCancelSubmit onCancel;
  DriverLoadReasons loadCancelReasons;
  std::function<QCoro::Task<void>(qint64 tripId)> onConfirmManualPayment;
};

class ActiveTripSheet : public QWidget {
  Q_OBJECT
 public:
  ActiveTripSheet(DriverTrip trip, bool busy, ActiveTripActions actions, UrlOpener* opener = nullptr, QWidget* parent = nullptr);

  // Rebuilds the panel from `trip` and `busy`.
  void setTrip(DriverTrip trip, bool busy);
  const DriverTrip& trip() const { return trip_; }
  bool isBusy() const { return busy_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void pressMain();
  QCoro::Task<void> openCancel();
  QCoro::Task<void> confirmCash();

  DriverTrip trip_;
  bool busy_;
  ActiveTripActions actions_;
  UrlOpener* opener_;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

// The reason form of an instant trip's cancellation.
class DriverCancelReasonForm : public QWidget {
  Q_OBJECT
 public:
  DriverCancelReasonForm(QString title, DriverCancelSubmit onSubmit, DriverLoadReasons loadReasons, QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  bool isSubmitting() const { return submitting_; }
  const QList<CodeItem>& reasons() const { return reasons_; }
  std::optional<qint64> selectedId() const { return selectedId_; }
  void select(qint64 id);
  AppTextField* detailField() const { return detail_; }
  AppButton* submitButton() const { return submit_; }

  QCoro::Task<void> load();
  QCoro::Task<void> submit();

 private:
  void render();

  QString title_;
  DriverCancelSubmit onSubmit_;
  DriverLoadReasons loadReasons_;
  QList<CodeItem> reasons_;
  std::optional<qint64> selectedId_;
  bool loading_ = true;
  bool submitting_ = false;
  QVBoxLayout* list_ = nullptr;
  AppTextField* detail_ = nullptr;
  AppButton* submit_ = nullptr;
};

// The support dialog's title and text for a trip the driver may not cancel alone.
QString driverCancelRequestTitle(const DriverTrip& trip);
QString driverCancelRequestText(const DriverTrip& trip);

// The cancel path for `trip`: the support dialog when its cancellation needs support, else the
// reason form in a sheet. Ends when it closes.
QCoro::Task<void> showDriverCancelSheet(QWidget* context, DriverLoadReasons loadReasons, DriverCancelSubmit onSubmit, DriverTrip trip,
                                        UrlOpener* opener = nullptr);

}  // namespace brivel
