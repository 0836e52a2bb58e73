// The bell of the panels' top bars: the unread count as a badge, and the inbox sheet where items
// are read, opened and marked read. A bell that comes onto the screen starts the inbox poll; the
// poll then runs until the session ends.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <QCoroTask>

#include "app/core/notifications/domain/brivel_inbox_notification.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/notifications/presentation/widgets/notification_navigation.h"
#include "app/core/theme/adaptive_color.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppIconButton;
class Clock;
class PopIn;

// "همین الان", minutes, hours of today, "دیروز، hh:mm", days up to a week, else the Jalali date.
QString relativeTime(const QDateTime& time, const QDateTime& now);

// How an audience looks in the inbox: the chip's label and accent, the icon's accent.
struct NotificationAudienceLook {
  QString chipLabel;
  AdaptiveColor chipAccent;
  AdaptiveColor iconAccent;
};
NotificationAudienceLook audienceLook(NotificationAudience audience);

// The red count over the bell: the count below 100, "۹۹+" from 100 on, in Persian digits.
class NotificationUnreadBadge : public QWidget {
  Q_OBJECT
 public:
  explicit NotificationUnreadBadge(int count, QWidget* parent = nullptr);

  static QString textFor(int count);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class BrivelNotificationBell : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int kIconSize = 22;

  // Over NotificationInboxViewModel::instance(), the system clock and the application's router.
  explicit BrivelNotificationBell(QWidget* parent = nullptr);
  BrivelNotificationBell(NotificationInboxViewModel& inbox, Clock& clock, NotificationNavigation navigation,
                         QWidget* parent = nullptr);
  ~BrivelNotificationBell() override;

  // Bells of `inbox` on screen now.
  static int bellsOnScreen(const NotificationInboxViewModel& inbox);

  // The badge on screen, null without unread items.
  NotificationUnreadBadge* badge() const;

  // Opens the inbox sheet in the window's overlay host; ends when the sheet closes.
  QCoro::Task<void> openInbox();

  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrive();
  void leave();
  void updateBadge();
  void placeBadge();

  NotificationInboxViewModel& inbox_;
  Clock& clock_;
  NotificationNavigation navigation_;
  // Keyed by the count: a new count pops a new badge in.
  QPointer<PopIn> badge_;
  int badgeCount_ = 0;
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

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  QWidget* itemRow(const BrivelInboxNotification& item);

  NotificationInboxViewModel& inbox_;
  Clock& clock_;
  NotificationNavigation navigation_;
  AppButton* markAll_ = nullptr;
  AppIconButton* refresh_ = nullptr;
  QWidget* scroll_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  // Read state of each item at the last rebuild: a row that turned read blends its tint.
  QHash<qint64, bool> wasRead_;
};

}  // namespace brivel
