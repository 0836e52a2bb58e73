/*
 * Keeps the state of the orders page: the loaded orders, the filters behind them and the page
 * reached. Loads replace or extend the list and publish it through changed(); a generation counter
 * lets an answer overtaken by a newer load be dropped. Writes turn exceptions into a text to show,
 * and some of them patch the shown order without a reload. Coroutines hold their own share of the
 * repository, and of the write doubts where they need them, so these survive the cubit; a QPointer
 * guards each later use of the cubit itself.
 */
#include "app/features/orders/presentation/cubit/orders_cubit.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>

#include "app/core/network/api_failure.h"
#include "app/features/orders/data/product_order_repository.h"

namespace brivel {

namespace {

// The first occurrence of each id stays.
QList<ProductOrderPtr> distinctOrders(const QList<ProductOrderPtr>& orders) {
  // Pages are fetched at different times, so an order added in between can push one already held
  // onto the next page; it would then appear twice.
  QList<ProductOrderPtr> kept;
  QSet<QString> seen;
  for (const ProductOrderPtr& o : orders) {
    if (seen.contains(o->id)) continue;
    seen.insert(o->id);
    kept.append(o);
  }
  return kept;
}

}  // namespace

OrdersCubit::OrdersCubit(std::shared_ptr<ProductOrderRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

void OrdersCubit::publish(OrdersState state) {
  // An equal state sends no signal, so a change to a field outside the state, such as
  // loadingMore_, needs its own changed().
  if (state == state_) return;
  state_ = std::move(state);
  Q_EMIT changed();
}

OrderListQuery OrdersCubit::storedQuery() const {
  OrderListQuery q;
  if (!query_.isEmpty()) q.query = query_;
  q.state = filter_;
  q.receipt = receipt_;
  return q;
}

// Starts the list again from page 1. The state filter is replaced on each call, none meaning all
// states. The search text stays when `query` is absent and is cleared by an empty one. `receipt`
// is used only when keepReceipt is false, and none then removes that filter.
QCoro::Task<void> OrdersCubit::loadOrders(std::optional<ProductOrderState> filter, std::optional<QString> query, bool keepReceipt,
                                          std::optional<OrderReceipt> receipt) {
  QPointer<OrdersCubit> self(this);
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  if (query) query_ = query->trimmed();
  filter_ = filter;
  if (!keepReceipt) receipt_ = receipt;
  page_ = 1;
  // A loadMore still running will find its generation outdated and return without clearing this
  // flag, so it has to be cleared here.
  loadingMore_ = false;
  const quint64 generation = ++generation_;
  OrdersState loading;
  loading.kind = OrdersState::Kind::loading;
  loading.currentFilter = filter;
  publish(std::move(loading));

  OrderListQuery notReceived;
  notReceived.receipt = OrderReceipt::notReceived;
  // A QCoro task starts running when it is created, so the count and the page below are in flight
  // together. One order per page is enough, as only the total is wanted.
  QCoro::Task<ProductOrderListResponse> count = repository->getOrders(1, 1, notReceived);
  const OrderListQuery stored = storedQuery();
  std::optional<ProductOrderListResponse> page;
  std::exception_ptr failure;
  try {
    page = co_await repository->getOrders(1, kPageSize, stored);
  } catch (...) {
    // Kept for later instead of being handled here, because the count still has to be awaited
    // before the result is published.
    failure = std::current_exception();
  }
  std::optional<qint64> counted;
  // A failed count is ignored: the previous number stays and the list is shown all the same.
  try {
    // The server's own total: the page of one order drops it when that order is unpaid.
    counted = (co_await std::move(count)).serverTotal;
  } catch (...) {
  }
  // The pointer is tested first, since generation_ can be read only while the cubit exists.
  if (!self || generation != generation_) co_return;
  // Set before the state is published, so listeners of changed() see the new count together with
  // the list.
  if (counted) notReceivedCount_ = *counted;
  OrdersState next;
  next.currentFilter = filter;
  if (failure) {
    next.kind = OrdersState::Kind::error;
    next.message = errorText(failure);
  } else {
    next.kind = OrdersState::Kind::loaded;
    next.orders = page->orders;
    next.totalCount = page->totalCount;
    // Judged by the count before unpaid orders were removed: a full page with some of them dropped
    // still means that more may follow.
    next.hasMore = page->fetchedCount >= kPageSize;
  }
  publish(std::move(next));
}

QCoro::Task<void> OrdersCubit::loadMore() {
  if (state_.kind != OrdersState::Kind::loaded || !state_.hasMore || loadingMore_) co_return;
  QPointer<OrdersCubit> self(this);
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  // Overtakes a quiet refresh already running, whose result would lack the page added here.
  const quint64 generation = ++generation_;
  // page_ itself moves only after success, so a failed attempt asks for the same page next time.
  const int next = page_ + 1;
  loadingMore_ = true;
  Q_EMIT changed();
  const OrderListQuery stored = storedQuery();
  std::optional<ProductOrderListResponse> page;
  try {
    page = co_await repository->getOrders(next, kPageSize, stored);
  } catch (...) {
  }
  // A newer load has already reset loadingMore_, so the flag must not be touched here.
  if (!self || generation != generation_) co_return;
  loadingMore_ = false;
  // A failure keeps the shown list and its hasMore; the signal only announces that the loading has
  // ended.
  if (!page || state_.kind != OrdersState::Kind::loaded) {
    Q_EMIT changed();
    co_return;
  }
  page_ = next;
  OrdersState more = state_;
  more.orders = distinctOrders(state_.orders + page->orders);
  more.totalCount = page->totalCount;
  more.hasMore = page->fetchedCount >= kPageSize;
  publish(std::move(more));
  // If the page brought nothing new, publish stays silent, so this signal makes the cleared
  // loadingMore_ visible.
  Q_EMIT changed();
}

// Reads pages 1 to page_ again and swaps the list in one step, with no loading state in between.
// If one page fails, the whole result is dropped and the old list stays.
QCoro::Task<void> OrdersCubit::refreshQuietly() {
  if (state_.kind != OrdersState::Kind::loaded) co_return;
  QPointer<OrdersCubit> self(this);
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  // Read but not raised: a load started meanwhile wins over this refresh, and the refresh itself
  // cancels nothing.
  const quint64 generation = generation_;
  const OrderListQuery stored = storedQuery();
  const int pages = page_;
  QList<ProductOrderPtr> orders;
  qint64 total = 0;
  bool full = false;
  bool failed = false;
  for (int p = 1; p <= pages && !failed; ++p) {
    std::optional<ProductOrderListResponse> page;
    try {
      page = co_await repository->getOrders(p, kPageSize, stored);
    } catch (...) {
      failed = true;
    }
    // Tested after each await, so an overtaken refresh stops before it asks for the remaining
    // pages.
    if (!self || generation != generation_) co_return;
    if (!page) break;
    orders += page->orders;
    // Both values are overwritten on each pass, so those of the last page remain; only that page
    // can tell whether more follow.
    total = page->totalCount;
    full = page->fetchedCount >= kPageSize;
  }
  if (failed) co_return;
  if (!self || generation != generation_ || state_.kind != OrdersState::Kind::loaded) co_return;
  OrdersState next = state_;
  next.orders = distinctOrders(orders);
  next.totalCount = total;
  next.hasMore = full;
  publish(std::move(next));
}

// Returns a null pointer both when the order is not found and when the request fails, so the
// caller cannot tell the two apart.
QCoro::Task<ProductOrderPtr> OrdersCubit::getOrderDetails(QString idOrCode) {
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  std::optional<ProductOrder> order;
  try {
    order = co_await repository->getOrder(idOrCode);
  } catch (...) {
  }
  co_return order ? std::make_shared<const ProductOrder>(std::move(*order)) : ProductOrderPtr();
}

void OrdersCubit::replaceOrder(const ProductOrder& order) {
  if (state_.kind != OrdersState::Kind::loaded) return;
  // A changed order may no longer fit the open tab: one moved on to processing leaves the pending
  // tab, while the tab without a filter keeps it.
  const bool keep = !state_.currentFilter || *state_.currentFilter == order.displayState();
  OrdersState next = state_;
  next.orders.clear();
  // Rebuilds the list in its old order, so a kept order stays in place. The shared orders are
  // const, so the changed one enters as a new object.
  for (const ProductOrderPtr& shown : state_.orders) {
    if (shown->id != order.id) next.orders.append(shown);
    else if (keep) next.orders.append(std::make_shared<const ProductOrder>(order));
  }
  if (!keep) next.totalCount = std::max<qint64>(0, next.totalCount - 1);
  publish(std::move(next));
}

// Returns none on success, else the text to show. The result is returned even if the cubit is gone
// by then; only the update of the list is skipped.
QCoro::Task<std::optional<QString>> OrdersCubit::saveDescription(ProductOrderPtr order, QString text) {
  QPointer<OrdersCubit> self(this);
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::exception_ptr failure;
  try {
    co_await repository->saveSellerDescription(text, order->id, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return errorText(failure, QStringLiteral("ثبت یادداشت فروشنده انجام نشد."));
  // Trimmed as the repository trims it before sending, so the list shows what was stored.
  if (self) self->replaceOrder(order->copyWith(text.trimmed()));
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> OrdersCubit::saveTracking(ProductOrderPtr order, QString code) {
  QPointer<OrdersCubit> self(this);
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::exception_ptr failure;
  try {
    co_await repository->saveTrackingCode(order->id, code, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return errorText(failure, QStringLiteral("ثبت کد رهگیری انجام نشد."));
  // The arguments of copyWith go by position: note, cancel request date, status, tracking code.
  // Most are optional texts, so a shifted one could still compile.
  if (self) self->replaceOrder(order->copyWith(std::nullopt, std::nullopt, std::nullopt, code.trimmed()));
  co_return std::nullopt;
}

// Success leaves the shown order as it was; the caller has to reload to see the new count.
QCoro::Task<std::optional<QString>> OrdersCubit::adjustItem(ProductOrderPtr order, ProductOrderItem item, qint64 newCount, QString reason) {
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::exception_ptr failure;
  try {
    co_await repository->adjustItem(newCount, item.id, reason, order->id, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return errorText(failure, QStringLiteral("اصلاح تعداد کالا انجام نشد."));
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> OrdersCubit::requestCancellation(ProductOrderPtr order, QString reason) {
  QPointer<OrdersCubit> self(this);
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::exception_ptr failure;
  try {
    co_await repository->requestCancellation(order->id, reason, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return errorText(failure, QStringLiteral("درخواست لغو سفارش ثبت نشد."));
  // The date comes from this device's clock in local time and stands in until a reload brings the
  // server's own.
  if (self) self->replaceOrder(order->copyWith(std::nullopt, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)));
  co_return std::nullopt;
}

// Like adjustItem, changes nothing in the list; the cancelled order shows only after a reload.
QCoro::Task<std::optional<QString>> OrdersCubit::cancelOrder(ProductOrderPtr order, QString reason) {
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::exception_ptr failure;
  try {
    co_await repository->cancelOrder(order->id, reason, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return errorText(failure, QStringLiteral("لغو سفارش انجام نشد."));
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> OrdersCubit::updateStatus(ProductOrderPtr order, int statusId) {
  QPointer<OrdersCubit> self(this);
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::exception_ptr failure;
  try {
    co_await repository->changeOrderStatus(order->id, statusId, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return errorText(failure, QStringLiteral("تغییر مرحله سفارش انجام نشد."));
  // The new status can change what displayState() gives, so this may take the order out of the
  // open tab.
  if (self) self->replaceOrder(order->copyWith(std::nullopt, std::nullopt, statusId));
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> OrdersCubit::confirmShipment(qint64 productOrderStoreId) {
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::exception_ptr failure;
  try {
    co_await repository->confirmShipment(productOrderStoreId, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return errorText(failure, QStringLiteral("تأیید سفارش و درخواست پیک میاره انجام نشد؛ دوباره تلاش کنید."));
  co_return std::nullopt;
}

// The first value is the error text and the second the message for the user; exactly one of them
// is set.
QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> OrdersCubit::readyShipment(qint64 productOrderStoreId) {
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::exception_ptr failure;
  QString message;
  try {
    message = co_await repository->readyShipment(productOrderStoreId, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure)
    co_return std::pair<std::optional<QString>, std::optional<QString>>(errorText(failure, QStringLiteral("اعلام آماده بودن و درخواست پیک انجام نشد.")),
                                                                        std::nullopt);
  co_return std::pair<std::optional<QString>, std::optional<QString>>(std::nullopt, message);
}

// Catches nothing, unlike the writes above: a failure reaches the caller, who can thus tell it
// from an empty queue.
QCoro::Task<QList<AwaitingShipment>> OrdersCubit::awaitingShipments() {
  const std::shared_ptr<ProductOrderRepository> repository = repository_;
  const QList<AwaitingShipment> list = co_await repository->getAwaitingShipments();
  co_return list;
}

}  // namespace brivel
