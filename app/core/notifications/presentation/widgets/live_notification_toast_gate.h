// Wraps the page stack once and shows every batch of newly arrived inbox items as one in-app
// toast, on whatever page is open. The toast's "مشاهده" marks the batch read and opens its page.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/notifications/domain/brivel_inbox_notification.h"
#include "app/core/notifications/presentation/widgets/notification_navigation.h"

namespace brivel {

class NotificationInboxViewModel;

struct LiveToastSummary {
  QString title;
  QString body;
  bool operator==(const LiveToastSummary&) const = default;
};

// One item: its title and body. Several: "<count> <noun> جدید" and a bullet line for each of
// the first three titles, then "و <n> مورد دیگر" for the rest (Persian digits).
LiveToastSummary liveToastSummary(const QList<BrivelInboxNotification>& batch);
// The one location all routes of the batch lead to; otherwise the first item's (maybe none).
std::optional<QString> liveToastTarget(const QList<BrivelInboxNotification>& batch, const NotificationNavigation& navigation);

class LiveNotificationToastGate : public QWidget {
  Q_OBJECT
 public:
  // Over NotificationInboxViewModel::instance() and the application's router.
  explicit LiveNotificationToastGate(QWidget* child, QWidget* parent = nullptr);
  LiveNotificationToastGate(QWidget* child, NotificationInboxViewModel& inbox, NotificationNavigation navigation,
                            QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  // The toast on screen, null when none (or when another one replaced it).
  QWidget* currentToast() const { return toast_; }

 private:
  void showBatch(const QList<BrivelInboxNotification>& batch);
  void act(const QList<BrivelInboxNotification>& batch, const QString& target);

  QPointer<QWidget> child_;
  NotificationInboxViewModel& inbox_;
  NotificationNavigation navigation_;
  QPointer<QWidget> toast_;
};

}  // namespace brivel
