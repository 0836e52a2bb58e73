// The one date dialog of the app: a Jalali month calendar with Persian month names and digits,
// weeks from Saturday and Friday marked, that answers an ordinary (civil) date.
//
//   JalaliDatePickerArgs when;
//   when.firstDate = QDate::currentDate();
//   const std::optional<QDate> day = co_await showAppJalaliDatePicker(this, QStringLiteral("تاریخ جدید"), when);
//   if (!day) co_return;  // cancelled or dismissed
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/presentation/widgets/jalali_month_grid.h"

namespace brivel {

class AppButton;
class AppIconButton;
class AppText;
class Clock;
class MotionAnimation;

struct JalaliDatePickerArgs {
  std::optional<QDate> firstDate;
  std::optional<QDate> initialDate;
  std::optional<QDate> lastDate;
  // Where "today" comes from; the machine's clock when null.
  const Clock* clock = nullptr;
};

// Shows the dialog over the window of `context`; none when it is cancelled, dismissed (Esc, a
// click outside) or no overlay host serves `context`.
QCoro::Task<std::optional<QDate>> showAppJalaliDatePicker(QWidget* context, QString title, JalaliDatePickerArgs args = {});

// The days of the visible month under the weekday initials: square cells 5 apart, always room
// for six weeks so paging does not change the dialog's height.
class JalaliDayGrid : public QWidget {
  Q_OBJECT
 public:
  explicit JalaliDayGrid(JalaliDatePickerModel& model, QWidget* parent = nullptr);

  static constexpr int kGap = 5;
  static constexpr int kHeaderHeight = 28;
  static constexpr int kChangeMs = 150;

  // The cell of `day` of the visible month in widget coordinates; empty when there is none.
  QRect dayRect(int day) const;
  // Call after the model changed; `selectionMoved` animates the chosen day's fill.
  void refresh(bool selectionMoved);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void dayTapped(int day);
  // Arrow keys: move the chosen day by this many days (reading order: left is later).
  void stepRequested(int days);
  // Enter or Return.
  void confirmRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  qreal cellSize() const;
  // The cell at column `column` (0 = Saturday, drawn on the right) of row `row`.
  QRectF cellRect(int row, int column) const;
  int dayAtPoint(QPointF point) const;

  JalaliDatePickerModel& model_;
  MotionAnimation* change_;
  JalaliDate previous_;
  int hovered_ = 0;
};

// The dialog's content ("appJalaliDatePicker"): "datePickerSelected" under the title,
// "datePickerPrevious", "datePickerMonthTitle", "datePickerNext", the grid "datePickerDays",
// "datePickerCancel" and "datePickerConfirm". Confirm closes its layer with the chosen civil date.
class AppJalaliDatePicker : public QWidget {
  Q_OBJECT
 public:
  AppJalaliDatePicker(QString title, JalaliDatePickerModel model, QWidget* parent = nullptr);

  const JalaliDatePickerModel& model() const { return model_; }
  JalaliDayGrid* days() const { return grid_; }

  void showPreviousMonth();
  void showNextMonth();
  void selectDay(int day);
  // Moves the chosen day by `days`, paging along; nothing beyond the range.
  void stepDays(int days);

 Q_SIGNALS:
  // The chosen date, when confirmed; the overlay layer (if any) closes with it as well.
  void confirmed(QDate date);

 private:
  void refresh();
  void confirm();

  JalaliDatePickerModel model_;
  AppText* selected_;
  AppText* monthTitle_;
  AppIconButton* previous_;
  AppIconButton* next_;
  JalaliDayGrid* grid_;
};

}  // namespace brivel
