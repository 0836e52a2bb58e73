// The seller's working view of one order, opened in the reserve workspace's container: the
// summary strip, the stage buttons and cancellation, customer and invoice, the delivery point,
// the customer's receipt, the parcels per store, the item lines with their adjustment, and the
// tracking code and seller note. Every change goes through OrdersCubit and is followed by a
// reload of the order; a failed change reloads it too (keeping what was typed), so the sheet
// shows what the server holds. The awaiting courier shares of the order show as tiles, read again every 30 s, on
// resume and on courier notifications.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/orders/data/models/product_order.h"
#include "app/features/orders/presentation/cubit/orders_cubit.h"

class QProgressBar;
class QScrollArea;

namespace brivel {

class AppButton;
class AppText;
class AppLifecycle;
class AppTextField;
class Clock;
class BrivelNotificationService;
class NotificationInboxViewModel;
class Timer;
class TimerSource;
class UrlOpener;

struct OrderDetailSeams {
  // Null: the application's own.
  TimerSource* timers = nullptr;
  AppLifecycle* lifecycle = nullptr;
  NotificationInboxViewModel* inbox = nullptr;
  BrivelNotificationService* notifications = nullptr;
  UrlOpener* opener = nullptr;
  // The courier share this store can track; none until the courier hand-over gives one.
  std::function<std::optional<qint64>(const ProductOrder&)> trackingShareId;
  // Goes to a location once the sheet has closed (the application's router by default).
  std::function<void(const QString& location)> go;
  // Asks before a courier action; the courier dialogs by default.
  std::function<QCoro::Task<bool>(QWidget*, AwaitingShipment)> askCourier;
  // Now for the courier tiles; the machine's clock when null.
  const Clock* clock = nullptr;
};

class OrderDetailContent : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kCourierRefresh{30};
  static inline const QString kNoDialer = QStringLiteral("برنامه\u200cای برای برقراری تماس پیدا نشد.");

  OrderDetailContent(ProductOrderPtr order, OrdersCubit* cubit, OrderDetailSeams seams = {}, QWidget* parent = nullptr);
  ~OrderDetailContent() override;

  const ProductOrderPtr& order() const { return order_; }
  bool busy() const { return busy_; }
  bool loading() const { return loading_; }
  bool changed() const { return changed_; }
  bool busyOrLoading() const { return busy_ || loading_; }
  QString trackingText() const;
  QString noteText() const;
  // The seller's own note: empty when the stored description is a message of the platform.
  static QString sellerNote(const ProductOrder& order);
  // How many courier refreshes ran.
  int courierRefreshes() const { return courierRefreshes_; }
  const QList<AwaitingShipment>& awaiting() const { return awaiting_; }

  QCoro::Task<void> loadFullOrder(bool keepFields = false);
  // The one path of every change: busy while it runs, then the order read again. True on success.
  QCoro::Task<bool> run(std::function<QCoro::Task<std::optional<QString>>()> action, QString successText,
                        std::function<ProductOrder(const ProductOrder&)> onSuccess = {});
  QCoro::Task<void> changeStatus(int statusId);
  QCoro::Task<void> saveTracking();
  QCoro::Task<void> saveNote();
  QCoro::Task<void> cancelOrder();
  QCoro::Task<void> adjustItem(ProductOrderItem item);
  void callCustomer();
  // Closes with whether anything changed.
  void closeSheet();
  void leaveForTracking(qint64 shareId);
  void refreshAwaiting();
  QCoro::Task<void> refreshAwaitingNow();
  // The awaiting courier shares of the order: none when it is no courier order or on failure.
  QCoro::Task<QList<AwaitingShipment>> loadAwaiting(ProductOrderPtr order);
  QCoro::Task<void> miareAction(AwaitingShipment shipment);

 Q_SIGNALS:
  void rebuilt();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();
  void syncBusy();
  QWidget* buildBody();
  QWidget* buildActions();
  QWidget* buildManagement();
  QWidget* buildItems();
  QWidget* buildReceipt();
  QWidget* buildShares();
  void message(const QString& text, bool isError);

  ProductOrderPtr order_;
  QPointer<OrdersCubit> cubit_;
  OrderDetailSeams seams_;
  QString trackingText_;
  QString noteText_;
  bool busy_ = false;
  bool loading_ = true;
  bool changed_ = false;
  quint64 generation_ = 0;
  int courierRefreshes_ = 0;
  QList<AwaitingShipment> awaiting_;
  Timer* timer_ = nullptr;
  QWidget* header_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  AppTextField* trackingField_ = nullptr;
  AppTextField* noteField_ = nullptr;
  // Disabled while busy or loading.
  QList<QPointer<AppButton>> guarded_;
  // Shown only while neither busy nor loading.
  QList<QPointer<QWidget>> adjusters_;
};

// Opens the sheet; true when it was closed after at least one successful change.
QCoro::Task<bool> showOrderDetailSheet(QWidget* context, ProductOrderPtr order, OrdersCubit* cubit, OrderDetailSeams seams = {});

// The item adjustment dialog: a new count from 0 to the count less one, and a reason. It runs
// `submit` with both and closes only when that answers true, so a failed write keeps the input.
class AdjustItemDialog : public QWidget {
  Q_OBJECT
 public:
  AdjustItemDialog(ProductOrderItem item, std::function<QCoro::Task<bool>(qint64 count, QString reason)> submit, QWidget* parent = nullptr);

  qint64 count() const { return count_; }
  void lower();
  void raise();
  QCoro::Task<void> confirm();
  AppButton* minusButton() const { return minus_; }
  AppButton* plusButton() const { return plus_; }
  AppTextField* reasonField() const { return reason_; }
  QString countText() const;

 private:
  void sync();

  ProductOrderItem item_;
  std::function<QCoro::Task<bool>(qint64, QString)> submit_;
  qint64 count_;
  bool sending_ = false;
  AppText* countLabel_ = nullptr;
  AppButton* minus_ = nullptr;
  AppButton* plus_ = nullptr;
  AppButton* confirm_ = nullptr;
  AppTextField* reason_ = nullptr;
};

}  // namespace brivel
