// "/<root>/schedule": the weekly working hours of the shown clinic, trainer or groomer profile,
// edited locally day by day and saved whole in one request.
//
// While a save and the reload after it run, the day cards, the quick fill and the refresh wait:
// an edit made then would be replaced by the reload. A failed save keeps the edits and the save
// button; the times write is sent once and its lost answer settled by reading the week back.
#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_services.h"

class QPainter;

namespace brivel {

class AppButton;
class AppCardGrid;
class AppIconButton;
class AppPage;
class AppText;
class RolePageBody;
class RoleRepository;

// The dashed outline of the add box; a new one repaints only when its colour differs.
struct DashedBorder {
  QColor color;
  bool shouldRepaint(const DashedBorder& old) const { return old.color != color; }
  // A rounded rectangle of radius 10, 1.2 px, dashes of 5 every 9 px.
  void paint(QPainter& painter, const QRectF& box) const;
};

// A tappable labelled time.
class RoleTimeBox : public QWidget {
  Q_OBJECT
 public:
  RoleTimeBox(QString label, QString time, QWidget* parent = nullptr);
  QString shownTime() const { return time_; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString label_;
  QString time_;
};

// "تعداد ظرفیت در این ساعت" with a minus (from 2 on) and a plus (no limit).
class RoleCapacityBox : public QWidget {
  Q_OBJECT
 public:
  RoleCapacityBox(qint64 value, QWidget* parent = nullptr);
  AppIconButton* minus() const { return minus_; }
  AppIconButton* plus() const { return plus_; }

 Q_SIGNALS:
  void changed(qint64 value);

 private:
  AppIconButton* minus_;
  AppIconButton* plus_;
};

// One range: its start and end, its capacity and "حذف بازه".
class RoleSlotBox : public QWidget {
  Q_OBJECT
 public:
  RoleSlotBox(const RoleTimeRange& range, QWidget* parent = nullptr);
  RoleTimeBox* startBox() const { return start_; }
  RoleTimeBox* endBox() const { return end_; }
  RoleCapacityBox* capacityBox() const { return capacity_; }
  AppIconButton* removeButton() const { return remove_; }

 Q_SIGNALS:
  void editTime(bool start);
  void capacityChanged(qint64 value);
  void removeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RoleTimeBox* start_;
  RoleTimeBox* end_;
  RoleCapacityBox* capacity_;
  AppIconButton* remove_;
};

// The dashed box that adds a range to its day.
class RoleAddSlotBox : public QWidget {
  Q_OBJECT
 public:
  RoleAddSlotBox(bool hasRanges, QWidget* parent = nullptr);
  QString text() const { return text_; }
  const DashedBorder& border() const { return border_; }
  void setBorderColor(const QColor& color);
  // How often the border asked for a repaint.
  int borderRepaints() const { return repaints_; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  DashedBorder border_;
  int repaints_ = 0;
};

// One weekday: its name and count (or "تعطیل"), its ranges and the add box.
class RoleDayCard : public QWidget {
  Q_OBJECT
 public:
  RoleDayCard(QString dayName, const QList<RoleTimeRange>& ranges, QWidget* parent = nullptr);
  QString badgeText() const { return badge_; }
  QList<RoleSlotBox*> slotBoxes() const { return slots_; }
  RoleAddSlotBox* addBox() const { return add_; }

 Q_SIGNALS:
  void addRequested();
  // `index` counts the day's ranges in their shown order.
  void editTime(int index, bool start);
  void capacityChanged(int index, qint64 value);
  void removeRequested(int index);

 private:
  QString badge_;
  QList<RoleSlotBox*> slots_;
  RoleAddSlotBox* add_;
};

struct RoleSchedulePageDeps {
  // The time dialog; empty: showAppTimePicker.
  std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QString title, QTime initial)> pickTime;
};

class RoleSchedulePage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kLoadFailed = QStringLiteral("دریافت ساعت کاری انجام نشد.");
  static inline const QString kSaved = QStringLiteral("ساعت کاری ذخیره شد.");

  RoleSchedulePage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, RoleProfile profile,
                   RoleSchedulePageDeps deps = {}, QWidget* parent = nullptr);
  ~RoleSchedulePage() override;

  QCoro::Task<void> load();
  QCoro::Task<void> save();
  // Edits by the range's place in the sorted week; each sorts again and marks the page changed.
  // Nothing while saving.
  void addRange(qint64 weekDayId);
  void removeRange(int index);
  void setCapacity(int index, qint64 capacity);
  void quickFill();
  // Picks the start (or end) of the range at `index`; a cancelled picker changes nothing, and a
  // range gone by the time the picker closes takes nothing.
  QCoro::Task<void> editTime(int index, bool start);

  const std::optional<QList<RoleTimeRange>>& ranges() const { return ranges_; }
  const std::optional<QString>& error() const { return error_; }
  bool isDirty() const { return dirty_; }
  bool isSaving() const { return saving_; }
  RoleDayCard* dayCard(qint64 weekDayId) const;
  AppButton* saveButton() const { return save_; }
  AppButton* quickFillButton() const { return quickFill_; }

 Q_SIGNALS:
  void rendered();

 private:
  void update(const std::function<void(QList<RoleTimeRange>&, QList<quint64>&)>& change);
  void render();
  void refreshWeek();
  int indexInWeek(qint64 weekDayId, int indexInDay) const;

  const RolePanelDescriptor& descriptor_;
  std::shared_ptr<RoleRepository> repository_;
  RoleProfile profile_;
  RoleSchedulePageDeps deps_;
  std::optional<QList<RoleTimeRange>> ranges_;
  QList<quint64> keys_;  // one per range, so an edit finds its range again after the picker
  quint64 nextKey_ = 1;
  std::optional<QString> error_;
  bool dirty_ = false;
  bool saving_ = false;
  quint64 loads_ = 0;
  RolePageBody* body_ = nullptr;
  AppPage* page_ = nullptr;
  QList<QWidget*> dayHolders_;
  AppButton* quickFill_ = nullptr;
  AppButton* save_ = nullptr;
};

}  // namespace brivel
