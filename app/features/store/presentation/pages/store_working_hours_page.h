// "/working-hours": the days and hours in which the store offers express shipping, with the
// closed-days calendar's card at its foot. While a save runs the week cannot change, so the
// reload after it never drops an edit.
#pragma once

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/store/domain/store_working_hours.h"

namespace brivel {

class AppButton;
class AppPageStates;
class Clock;
class HttpClient;
class StoreWorkingHoursRepository;

struct StoreWorkingHoursSeams {
  // Null: the application's client and clock.
  HttpClient* client = nullptr;
  const Clock* clock = nullptr;
  // Asks for a time (the app's time picker by default); none when cancelled.
  std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QString title, QTime initial)> pickTime;
};

class StoreWorkingHoursPage : public QWidget {
  Q_OBJECT
 public:
  explicit StoreWorkingHoursPage(StoreWorkingHoursSeams seams = {}, QWidget* parent = nullptr);
  ~StoreWorkingHoursPage() override;

  QCoro::Task<void> load();
  QCoro::Task<void> save();
  void toggleLimit(bool on);
  void toggleDay(int day, bool on);
  QCoro::Task<void> pick(int day, bool opening);

  // What is sent: none when not limited, else the open days Saturday first.
  QList<StoreWorkingDay> payload() const;
  std::optional<QString> validation() const;
  // The message under the days: the one-open-day hint, else the validation.
  std::optional<QString> message() const;
  bool canSave() const;
  bool limited() const { return limited_; }
  bool dirty() const { return dirty_; }
  bool saving() const { return saving_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const QMap<int, StoreWorkingDay>& days() const { return days_; }

 Q_SIGNALS:
  void changed();

 private:
  void render();
  QWidget* buildContent();
  void edited();

  StoreWorkingHoursSeams seams_;
  std::shared_ptr<StoreWorkingHoursRepository> repository_;
  AppPageStates* states_;
  bool loading_ = true;
  std::optional<QString> error_;
  bool saving_ = false;
  bool dirty_ = false;
  bool limited_ = false;
  QMap<int, StoreWorkingDay> days_;
};

}  // namespace brivel
