// Moves a boarding stay, a day-care visit or a school appointment to a new date (and, for day
// care and school, a new time): the date picker, the time picker where a time matters, one PUT,
// then the owner reloads in `onChanged`. A failure stays under the button until the next press.
#pragma once

#include <QDate>
#include <QTime>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/reserves/domain/reserve_kind.h"

namespace brivel {

class AppButton;
class AppHint;
class Clock;
class HttpClient;
class ReserveCompletionRepository;

// The two questions the button asks; the app's pickers unless a test gives its own.
struct ReserveReschedulePickers {
  std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QString title, QDate firstDate)> date;
  std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QString title, QTime initial)> time;
  static ReserveReschedulePickers app(const Clock* clock = nullptr);
};

struct ReserveRescheduleArgs {
  ReserveKind kind = ReserveKind::pansion;
  qint64 reserveId = 0;
  std::function<void()> onChanged;
  bool daycare = false;
  HttpClient* client = nullptr;  // default: DioClient's
  const Clock* clock = nullptr;  // default: the machine's
  std::optional<ReserveReschedulePickers> pickers;
};

class ReserveRescheduleButton : public QWidget {
  Q_OBJECT
 public:
  explicit ReserveRescheduleButton(ReserveRescheduleArgs args, QWidget* parent = nullptr);

  AppButton* button() const { return button_; }
  bool isBusy() const { return busy_; }
  std::optional<QString> error() const { return error_; }

  // What a press does; the task ends when the change is settled or abandoned.
  QCoro::Task<void> press();

 Q_SIGNALS:
  void settled();

 private:
  void setBusy(bool busy);
  void setError(std::optional<QString> error);

  ReserveRescheduleArgs args_;
  ReserveReschedulePickers pickers_;
  // One for the button's life: a move whose answer was lost is compared before it goes again.
  std::shared_ptr<ReserveCompletionRepository> repository_;
  bool busy_ = false;
  std::optional<QString> error_;
  AppButton* button_;
  AppHint* errorHint_;
};

}  // namespace brivel
