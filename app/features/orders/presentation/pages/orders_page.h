// "/orders": the seller's orders by state tab, receipt chip and search text, one summary card
// each, ten at a time with a "more" row while the server has further pages. Order notifications
// refresh the list quietly; the card, and the order a notification link names ("open"), open the
// order sheet. The courier queue above the chips comes with the courier hand-over.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/orders/presentation/cubit/orders_cubit.h"
#include "app/features/orders/presentation/widgets/miare_queue.h"

class QStackedLayout;

namespace brivel {

class AppAdaptiveList;
class AppButton;
class AppChoiceChip;
class AppSearchField;
class HttpClient;
class InboxRefresh;
class NotificationInboxViewModel;
class OrderDetailServices;
class TimerSource;

struct OrdersPageSeams {
  // Null: the application's own.
  HttpClient* client = nullptr;
  TimerSource* timers = nullptr;
  NotificationInboxViewModel* inbox = nullptr;
  // Opens the order sheet; the application's sheet by default.
  std::function<QCoro::Task<bool>(QWidget* context, ProductOrderPtr order, OrdersCubit* cubit)> openOrder;
  // The courier queue's; its timers and inbox default to the page's.
  MiareQueueSeams queue;
  // The store whose courier shares are tracked; the signed-in store by default.
  std::optional<qint64> storeId;
  // Goes to a location (the application's router by default).
  std::function<void(const QString& location)> go;
};

class OrdersPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTourId = QStringLiteral("store.orders");

  explicit OrdersPage(std::optional<QString> open = std::nullopt, OrdersPageSeams seams = {}, QWidget* parent = nullptr);
  ~OrdersPage() override;

  OrdersCubit& cubit() const { return *cubit_; }
  // The search: the field's text, every state.
  void submitSearch(const QString& text);
  void selectFilter(OrderFilter filter);
  // The selected chip clears the receipt filter; another one selects it.
  void toggleReceipt(OrderReceipt receipt);
  QCoro::Task<void> openOrder(ProductOrderPtr order);

  AppAdaptiveList* list() const { return list_; }
  AppSearchField* searchField() const { return search_; }
  QList<AppChoiceChip*> filterChips() const { return filterChips_; }
  QList<AppChoiceChip*> receiptChips() const { return receiptChips_; }
  // The text of a receipt chip: the not-received chip carries its count.
  QString receiptChipLabel(OrderReceipt receipt) const;
  const std::optional<QString>& open() const { return open_; }
  bool openHandled() const { return openHandled_; }
  int openedCount() const { return opened_; }

 Q_SIGNALS:
  void rendered();

 private:
  void render();
  // The same list grew, shrank or changed (a further page, a quiet refresh, a changed order):
  // the list stays and only what changed is filled again. False when it has to be built anew.
  bool updateInPlace();
  QWidget* buildHeaderBlock();
  // The card of order `index` (or the "more" row after the last), filled into `recycled` when
  // it is a view of the same kind.
  QWidget* cardFor(QWidget* recycled, int index);
  QCoro::Task<void> openNamed();

  OrdersPageSeams seams_;
  // Kept across the header's rebuilds, so its timer and list live as long as the page.
  QPointer<MiareQueueSection> queue_;
  std::optional<QString> open_;
  bool openHandled_ = false;
  int opened_ = 0;
  OrdersCubit* cubit_;
  std::unique_ptr<InboxRefresh> refresh_;
  QString searchText_;
  QStackedLayout* stack_ = nullptr;
  QWidget* body_ = nullptr;
  AppAdaptiveList* list_ = nullptr;
  AppSearchField* search_ = nullptr;
  QList<AppChoiceChip*> filterChips_;
  QList<AppChoiceChip*> receiptChips_;
  // What the list shows: its orders, and what its header was built from.
  struct Shown {
    QList<ProductOrderPtr> orders;
    bool hasMore = false;
    std::optional<ProductOrderState> filter;
    std::optional<OrderReceipt> receipt;
    qint64 notReceived = 0;
  };
  std::optional<Shown> shown_;
};

}  // namespace brivel
