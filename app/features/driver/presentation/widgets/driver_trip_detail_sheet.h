// Everything known about one trip in a sheet: the given record at once, the server's fresh
// detail merged over it when it arrives, and accept and decline when the opener supplies them.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

#include "app/features/driver/domain/driver_models.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class DriverRepository;
class UrlOpener;

using DriverTripAction = std::function<QCoro::Task<void>()>;

class DriverTripDetailSheet : public QWidget {
  Q_OBJECT
 public:
  DriverTripDetailSheet(DriverTrip trip, std::shared_ptr<DriverRepository> repository, DriverTripAction onAccept = {},
                        DriverTripAction onReject = {}, UrlOpener* opener = nullptr, QWidget* parent = nullptr);

  const DriverTrip& trip() const { return trip_; }
  bool isLoading() const { return loading_; }
  bool isActing() const { return acting_; }
  // The failure of the action that closed the sheet, for its opener.
  std::exception_ptr failure() const { return failure_; }
  // Where the failure is also written, read after the host has let the sheet go.
  void setFailureSink(std::shared_ptr<std::exception_ptr> sink) { failureSink_ = std::move(sink); }
  AppButton* acceptButton() const { return accept_; }
  AppButton* rejectButton() const { return reject_; }

 private:
  QCoro::Task<void> refresh(qint64 id);
  QCoro::Task<void> act(DriverTripAction action);
  void render();

  DriverTrip trip_;
  std::shared_ptr<DriverRepository> repository_;
  DriverTripAction onAccept_;
  DriverTripAction onReject_;
  UrlOpener* opener_;
  bool loading_ = true;
  bool acting_ = false;
  std::exception_ptr failure_;
  std::shared_ptr<std::exception_ptr> failureSink_;
  QVBoxLayout* body_ = nullptr;
  QWidget* progress_ = nullptr;
  AppButton* accept_ = nullptr;
  AppButton* reject_ = nullptr;
};

// Opens the sheet in the window's overlay host; ends when it closes, failing as the action that
// closed it failed.
QCoro::Task<void> showDriverTripDetailSheet(QWidget* context, std::shared_ptr<DriverRepository> repository, DriverTrip trip,
                                            DriverTripAction onAccept = {}, DriverTripAction onReject = {});

}  // namespace brivel
