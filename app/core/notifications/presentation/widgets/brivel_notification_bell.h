// The bell of the panels' top bars: the unread count as a badge, and the inbox sheet where items
// are read, opened and marked read. While at least one bell is on screen the inbox polls.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <QCoroTask>

#include "app/core/notifications/domain/brivel_inbox_notification.h"
#include "app/core/notifications/presentation/widgets/notification_navigation.h"

class QLabel;
class QPainter;
class QVBoxLayout;

namespace brivel {

class Clock;
class NotificationInboxViewModel;

// "همین الان", minutes, hours of today, "دیروز، hh:mm", days up to a week, else the Jalali date.
QString relativeTime(const QDateTime& time, const QDateTime& now);

// The outlined bell inside `area`.
void paintNotificationBell(QPainter& painter, const QRectF& area, const QColor& color);

// The bell drawn in the text colour, for the button and the live toast.
class NotificationBellGlyph : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class BrivelNotificationBell : public QToolButton {
  Q_OBJECT
 public:
  // Over NotificationInboxViewModel::instance(), the system clock and the application's router.
  explicit BrivelNotificationBell(QWidget* parent = nullptr);
  BrivelNotificationBell(NotificationInboxViewModel& inbox, Clock& clock, NotificationNavigation navigation,
                         QWidget* parent = nullptr);
  ~BrivelNotificationBell() override;

  // Bells of `inbox` on screen now.
  static int bellsOnScreen(const NotificationInboxViewModel& inbox);

  // Opens the inbox sheet in the window's overlay host; ends when the sheet closes.
  QCoro::Task<void> openInbox();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrive();
  void leave();
  void updateBadge();

  NotificationInboxViewModel& inbox_;
  Clock& clock_;
  NotificationNavigation navigation_;
  QLabel* badge_ = nullptr;
  bool onScreen_ = false;
};

// The sheet's content: header with "خواندن همه", then the items, the loading state or the empty
// inbox; rebuilt on every change of the inbox.
class NotificationInboxSheet : public QWidget {
  Q_OBJECT
 public:
  NotificationInboxSheet(NotificationInboxViewModel& inbox, Clock& clock, NotificationNavigation navigation,
                         QWidget* parent = nullptr);

  // What a tap on an item does: mark it read, then close the sheet and open its page when it
  // has one.
  QCoro::Task<void> openItem(BrivelInboxNotification item);

 private:
  void rebuild();
  QWidget* itemRow(const BrivelInboxNotification& item);

  NotificationInboxViewModel& inbox_;
  Clock& clock_;
  NotificationNavigation navigation_;
  QWidget* markAll_ = nullptr;
  QVBoxLayout* list_ = nullptr;
};

}  // namespace brivel
