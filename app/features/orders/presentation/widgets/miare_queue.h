// The courier queue: the shares that wait for the seller's confirmation or ready report before
// the courier service takes them, each on a tile coloured by how much time is left, and the
// dialogs that ask before an action. The queue stands on the orders page; the order sheet shows
// the tiles of its own order.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/features/orders/data/models/product_order.h"

class QBoxLayout;

namespace brivel {

class AppButton;
class AppLifecycle;
class AppText;
class BrivelInboxNotification;
class BrivelNotificationService;
class Clock;
class NotificationInboxViewModel;
class OrdersCubit;
class StatusBadge;
class TintedFrame;
class Timer;
class TimerSource;

enum class MiareTone { blue, amber, red };

// Red once fewer than 15 whole minutes are left (5 for an express share) or the deadline has
// passed; otherwise amber for express, blue for the rest (also without a deadline).
MiareTone miareTileTone(const AwaitingShipment& shipment, const QDateTime& nowUtc);
AdaptiveColor miareToneColor(MiareTone tone);
// "مهلت گذشته", "n دقیقه مانده", or "h ساعت و m دقیقه مانده".
QString miareRemaining(std::chrono::milliseconds remaining);
// Express first, then the earlier deadline, a missing deadline after present ones; ties keep the
// server's order.
void sortMiareQueue(QList<AwaitingShipment>& shipments);
// An inbox item about courier shares: the queue and the order sheet read again on it.
bool isShipmentInboxItem(const BrivelInboxNotification& item);

// True only when the seller presses the confirm button.
QCoro::Task<bool> confirmMiareOrder(QWidget* context, QDateTime plannedPickupUtc);
QCoro::Task<bool> confirmMiareReady(QWidget* context);
QCoro::Task<bool> confirmExpressReady(QWidget* context, QDateTime plannedPickupUtc);
// The dialog that fits the shipment's step.
QCoro::Task<bool> confirmMiareAction(QWidget* context, AwaitingShipment shipment);

// The two courier actions through the cubit: the error to show (none on success) and the
// success message. A refusal of a share no longer in preparation is `suppressed`: it is not
// shown, since the share has moved on.
struct MiareActionOutcome {
  std::optional<QString> error;
  QString message;
  bool suppressed = false;
};
QCoro::Task<MiareActionOutcome> runMiareAction(OrdersCubit* cubit, AwaitingShipment shipment);

class MiareShipmentTile : public QWidget {
  Q_OBJECT
 public:
  MiareShipmentTile(AwaitingShipment shipment, bool busy, std::function<void()> action, bool disabled, const Clock* clock = nullptr,
                    QWidget* parent = nullptr);

  // Shows `shipment` (this share read again) at the clock's time now; only what changed is set,
  // so a queue read every 30 s moves a minute count instead of building its tiles again.
  void refresh(AwaitingShipment shipment, bool busy, bool disabled);

  const AwaitingShipment& shipment() const { return shipment_; }
  MiareTone tone() const { return tone_; }
  AppButton* button() const { return button_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum Line { deadline, slot, pickup, expired, lineCount };
  // Line `which` shows `text` (hidden when empty); made the first time it has one.
  void setLine(Line which, const QString& text, AdaptiveColor color);

  static constexpr int kNarrowWidth = 520;
  AwaitingShipment shipment_;
  const Clock* clock_;
  QBoxLayout* row_ = nullptr;
  QBoxLayout* column_ = nullptr;
  TintedFrame* frame_ = nullptr;
  AppText* title_ = nullptr;
  StatusBadge* badge_ = nullptr;
  std::array<AppText*, lineCount> lines_{};
  std::array<std::optional<AdaptiveColor>, lineCount> lineColors_{};
  MiareTone tone_ = MiareTone::blue;
  std::optional<bool> confirming_;
  AppButton* button_ = nullptr;
};

struct MiareQueueSeams {
  // Null: the application's own.
  TimerSource* timers = nullptr;
  AppLifecycle* lifecycle = nullptr;
  NotificationInboxViewModel* inbox = nullptr;
  BrivelNotificationService* notifications = nullptr;
  const Clock* clock = nullptr;
  // Asks before an action; the dialogs above by default.
  std::function<QCoro::Task<bool>(QWidget*, AwaitingShipment)> ask;
};

class MiareQueueSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kRefresh{30};
  static inline const QString kStaleText = QStringLiteral("اطلاعات قدیمی است؛ دکمه‌ها تا تازه‌سازی بعدی غیرفعال‌اند.");

  MiareQueueSection(OrdersCubit* cubit, std::function<void()> onChanged, QMargins insets = {}, MiareQueueSeams seams = {},
                    QWidget* parent = nullptr);

  const QList<AwaitingShipment>& shipments() const { return shipments_; }
  bool stale() const { return stale_; }
  std::optional<qint64> acting() const { return acting_; }
  QList<MiareShipmentTile*> tiles() const;

  QCoro::Task<void> load();
  QCoro::Task<void> act(AwaitingShipment shipment);

 Q_SIGNALS:
  void rebuilt();

 private:
  // Brings the section to the list: a tile per share, kept while its share stays listed and
  // refreshed in place; new shares get a tile, gone ones lose theirs.
  void rebuild();
  void actOn(qint64 shareId);

  QPointer<OrdersCubit> cubit_;
  std::function<void()> onChanged_;
  QMargins insets_;
  MiareQueueSeams seams_;
  QList<AwaitingShipment> shipments_;
  std::optional<qint64> acting_;
  bool stale_ = false;
  quint64 generation_ = 0;
  Timer* timer_ = nullptr;
  QWidget* content_ = nullptr;
  AppText* title_ = nullptr;
  AppText* staleNote_ = nullptr;
  QBoxLayout* tileColumn_ = nullptr;
  QHash<qint64, MiareShipmentTile*> tiles_;
};

}  // namespace brivel
