// "امروز چه خبر؟": the account's unread notifications of every panel on the hub, and the sheet
// that lists them (older days included) by panel, marks one reviewed, or hands one back to open
// in its panel.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/notifications/data/notification_inbox_repository.h"
#include "app/core/notifications/domain/brivel_inbox_notification.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppCard;
class AppText;
class HttpClient;
class NotificationInboxViewModel;

// The panel a notification concerns, from its words, else from its audience.
QString activityPanelLabel(const BrivelInboxNotification& notification);

class RoleActivityCard : public QWidget {
  Q_OBJECT
 public:
  // True when the notification's place was opened in a panel.
  using OpenAction = std::function<QCoro::Task<bool>(BrivelInboxNotification)>;

  RoleActivityCard(NotificationInboxViewModel& inbox, HttpClient& client, OpenAction onOpen, QWidget* parent = nullptr);

  QString line() const;
  QString latestLine() const;
  QCoro::Task<void> open();

 private:
  void refresh();

  NotificationInboxViewModel& inbox_;
  HttpClient& client_;
  OpenAction onOpen_;
  AppCard* card_;
  AppText* line_;
  AppText* latest_;
};

class RoleActivitySheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 30;

  RoleActivitySheet(HttpClient& client, std::function<void()> onChanged, QWidget* parent = nullptr);

  QCoro::Task<void> load(bool reset);
  QCoro::Task<void> review(BrivelInboxNotification notification);
  void setFilter(std::optional<QString> label);

  const QList<BrivelInboxNotification>& listed() const { return items_; }
  QList<BrivelInboxNotification> visible() const;
  bool hasMore() const { return hasMore_; }
  bool isLoading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  QStringList labels() const;

 private:
  void rebuild();

  NotificationInboxRepository repository_;
  std::function<void()> onChanged_;
  QList<BrivelInboxNotification> items_;
  int lastPage_ = 0;
  bool hasMore_ = true;
  bool loading_ = false;
  std::optional<qint64> reviewing_;
  std::optional<QString> error_;
  std::optional<QString> filter_;
  QWidget* chips_;
  QVBoxLayout* list_;
  AppButton* refresh_;
};

}  // namespace brivel

Q_DECLARE_METATYPE(brivel::BrivelInboxNotification)
