// The app's time dialog: hour (0 to 23) and minute in Persian digits, each stepped with its
// arrows, the keyboard or the wheel, answering the chosen clock time.
//
//   const std::optional<QTime> at = co_await showAppTimePicker(this, QStringLiteral("ساعت"), QTime::currentTime());
//   if (!at) co_return;  // cancelled or dismissed
#pragma once

#include <QCoroTask>
#include <QTime>
#include <QWidget>

#include <optional>

namespace brivel {

class AppText;

class AppTimePicker : public QWidget {
  Q_OBJECT
 public:
  AppTimePicker(QString title, QTime initial, QWidget* parent = nullptr);

  QTime time() const { return time_; }
  // Steps wrap around: 23 and one more hour is 0, minute 59 and one more is 0 of the same hour.
  void stepHour(int hours);
  void stepMinute(int minutes);
  // The time as shown, "۰۹:۰۵".
  QString timeText() const;

 Q_SIGNALS:
  void confirmed(QTime time);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  void confirm();

  QTime time_;
  bool minuteFocus_ = false;
  AppText* hour_;
  AppText* minute_;
};

// Shows the dialog over the window of `context`, starting at `initial` (seconds dropped; the
// current time when invalid); none when cancelled, dismissed or no overlay host serves `context`.
QCoro::Task<std::optional<QTime>> showAppTimePicker(QWidget* context, QString title, QTime initial);

}  // namespace brivel
