// The centre's weekly timetable in a bottom sheet: a row per week day with its switch and its
// start and end times, saved as one week. A week the service wizard would refuse (no working day,
// an end not after its start) is refused here with the same sentence; a failed save keeps the
// edited rows, and the retry saves them.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_service_records.h"

class QBoxLayout;
class QVBoxLayout;

namespace brivel {

class CompanionRepository;

using CompanionTimePick = std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QString title, QTime initial)>;

class CompanionScheduleSheet : public QWidget {
  Q_OBJECT
 public:
  // `pickTime` null: the app's time picker.
  CompanionScheduleSheet(int serviceId, std::shared_ptr<CompanionRepository> repository = {}, CompanionTimePick pickTime = {}, QWidget* parent = nullptr);
  ~CompanionScheduleSheet() override;

  const std::optional<QList<CompanionScheduleDay>>& days() const { return days_; }
  const std::optional<QString>& error() const { return error_; }
  bool isSaving() const { return saving_; }
  bool saveFailed() const { return saveFailed_; }

  QCoro::Task<void> load();
  QCoro::Task<void> save();
  QCoro::Task<void> pickTime(int index, bool start);
  void setDayActive(int index, bool active);

  static QWidget* framed(CompanionScheduleSheet* sheet);
  // True when the week was saved; false when the sheet was closed.
  static QCoro::Task<bool> open(QWidget* context, int serviceId, std::shared_ptr<CompanionRepository> repository = {}, CompanionTimePick pickTime = {});

 Q_SIGNALS:
  void changed();

 private:
  void render();

  std::shared_ptr<CompanionRepository> repository_;
  CompanionTimePick pickTime_;
  std::optional<QList<CompanionScheduleDay>> days_;
  std::optional<QString> error_;
  bool saving_ = false;
  bool saveFailed_ = false;
  QVBoxLayout* column_;
};

// One day: its switch and name, and the two time buttons beside them from 500 px, else below.
class CompanionScheduleDayRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kOneLine = 500;
  CompanionScheduleDayRow(const CompanionScheduleDay& day, int index, std::function<void(bool)> onActive, std::function<void(bool start)> onPick,
                          QWidget* parent = nullptr);
  bool isOneLine() const { return oneLine_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* times_;
  QBoxLayout* layout_;
  bool oneLine_ = true;
};

}  // namespace brivel
