/*
 * Builds the seller's order list screen: a page header, then one scrolling list whose own header
 * holds search, courier queue and chips, and whose rows are order cards. User actions become
 * loadOrders or loadMore calls on the cubit; its changed signal comes back to render, which
 * patches the list in place when only its orders differ and rebuilds it otherwise. Callbacks that
 * can outlive the page or the cubit hold a QPointer and check it. An order named at construction
 * is opened once, after the first successful load.
 */
#include "app/features/orders/presentation/pages/orders_page.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/notifications/presentation/inbox_refresh.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/core/router/app_router.h"
#include "app/features/orders/presentation/widgets/miare_handover.h"
#include "app/features/orders/presentation/widgets/order_detail_sheet.h"
#include "app/features/orders/presentation/widgets/order_summary_card.h"

namespace brivel {

namespace {

// Turns zero-terminated UTF-16 literals into a tip; the texts are copied into QStrings.
tour::CoachTip ordersTip(const char16_t* title, const char16_t* body) { return {QString::fromUtf16(title), QString::fromUtf16(body)}; }

// A row of chips that scrolls sideways when it is wider than the page.
QWidget* sidewaysRow(QWidget* row) {
  // The height is fixed from the row's size hint at this moment, so the chips must already be in
  // the row: a hint of 40 gives 50 pixels. A chip added later would not change it.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(row);
  scroll->setFixedHeight(row->sizeHint().height() + 10);
  scroll->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget, because QScrollArea switches the widget's background filling on when
  // it takes the widget.
  row->setAutoFillBackground(false);
  return scroll;
}

// The tour's target on the first card, laid over it rather than wrapped round it: wrapping
// would tie the tip to one view, and the card that shows order 1 changes as the rows recycle
// (moving a card in or out of a wrapper polishes all of it again).
class CardTip : public tour::Coach {
 public:
  // The tip is a child of the card, so it dies with it and moves with it. Mouse events pass
  // through to the card below, which keeps its tap, and the explicit show is needed because a
  // child added to an already visible parent stays hidden.
  explicit CardTip(QWidget* card)
      : Coach(0, ordersTip(u"کارت سفارش", u"نام مشتری، مبلغ و وضعیت سفارش. با لمس کارت جزئیات کامل و دکمه\u200cهای تغییر وضعیت باز می\u200cشود."), nullptr,
              card) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(card->rect());
    card->installEventFilter(this);
    show();
  }

 protected:
  // Keeps the overlay as large as the card when a new order or width resizes it. The event is only
  // observed; the base class decides whether it goes on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(static_cast<QWidget*>(watched)->rect());
    return Coach::eventFilter(watched, event);
  }
};

}  // namespace

// Fills the missing seams first, since later steps copy them, then builds the widgets, connects
// the cubit and starts the first load.
OrdersPage::OrdersPage(std::optional<QString> open, OrdersPageSeams seams, QWidget* parent)
    : QWidget(parent), seams_(std::move(seams)), open_(std::move(open)) {
  setObjectName(QStringLiteral("ordersPage"));
  HttpClient& client = seams_.client ? *seams_.client : DioClient::instance().httpClient();
  cubit_ = new OrdersCubit(std::make_shared<ProductOrderRepository>(client), this);
  if (!seams_.storeId) seams_.storeId = signedInStoreId();
  if (!seams_.go) seams_.go = [](const QString& location) { AppRouter::router().go(location); };
  // Captures copies of storeId and go, so both defaults above must be set before this line;
  // otherwise the sheet would get an empty store or an empty function.
  if (!seams_.openOrder) seams_.openOrder = [store = seams_.storeId, go = seams_.go](QWidget* context, ProductOrderPtr order, OrdersCubit* cubit) {
    OrderDetailSeams sheet;
    sheet.trackingShareId = [store](const ProductOrder& o) { return o.miareTrackingShareId(store); };
    sheet.go = go;
    return showOrderDetailSheet(context, std::move(order), cubit, std::move(sheet));
  };

  SellerPageHeaderArgs header;
  header.icon = AppIcon::clipboard;
  header.title = QStringLiteral("مدیریت سفارشات");
  header.subtitle = QStringLiteral("پیگیری، تأیید و ارسال سفارش\u200cهای مشتریان");
  header.titleTip = ordersTip(u"مدیریت سفارشات", u"همه\u200cی سفارش\u200cهای مشتریان اینجاست؛ هر سفارش را تأیید، آماده و به پیک تحویل بدهید.");
  auto* page = new QWidget;
  auto* column = flatColumn(page, 0);
  column->addWidget(new SellerPageHeader(header));
  auto* stackHost = new QWidget;
  stack_ = new QStackedLayout(stackHost);
  column->addWidget(stackHost, 1);
  flatColumn(this, 0)->addWidget(new tour::CoachHost(kTourId, page, nullptr, std::chrono::milliseconds(900)));

  // The queue inherits the page's timers and inbox only where its own are null, so a caller can
  // replace either for the queue alone.
  MiareQueueSeams queueSeams = seams_.queue;
  if (!queueSeams.timers) queueSeams.timers = seams_.timers;
  if (!queueSeams.inbox) queueSeams.inbox = seams_.inbox;
  QPointer<OrdersCubit> reload(cubit_);
  // Made before the first render, because buildHeaderBlock places it into the header. Its reload
  // callback asks for every state and keeps the receipt chip.
  queue_ = new MiareQueueSection(
      cubit_,
      [reload] {
        if (reload) reload->loadOrders();
      },
      QMargins(0, AppSpacing::xs, 0, 0), std::move(queueSeams), this);

  // Connected before loadOrders below, so that no state published by the first load is missed.
  connect(cubit_, &OrdersCubit::changed, this, &OrdersPage::render);
  QPointer<OrdersCubit> cubit(cubit_);
  const auto quietly = [cubit] {
    if (cubit) cubit->refreshQuietly();
  };
  refresh_ = InboxRefresh::listen(&InboxRefresh::isOrder, quietly, seams_.inbox ? *seams_.inbox : NotificationInboxViewModel::instance(),
                                  seams_.timers ? *seams_.timers : TimerSource::system());
  // Draws the initial state at once, which shows the skeleton, before the load has anything to
  // publish.
  render();
  cubit_->loadOrders();
}

// Defined here because the header only forward-declares InboxRefresh, and the unique_ptr needs the
// full type to delete it.
OrdersPage::~OrdersPage() = default;

// With 3 orders reported not received the chip ends in " (۳)"; with 0 it shows the bare label. The
// count is part of the header, so updateInPlace refuses when it changes.
QString OrdersPage::receiptChipLabel(OrderReceipt receipt) const {
  QString label = orderReceiptLabel(receipt);
  if (receipt == OrderReceipt::notReceived && cubit_->notReceivedCount() >= 1)
    label += QStringLiteral(" (") + toPersianDigits(QString::number(cubit_->notReceivedCount())) + QLatin1Char(')');
  return label;
}

// Stores the text first, since the load triggers a render that builds a new field from
// searchText_. The text is passed even when empty, so clearing the field replaces the stored
// query; the receipt filter stays.
void OrdersPage::submitSearch(const QString& text) {
  searchText_ = text;
  cubit_->loadOrders(std::nullopt, text);
}

// Passes no query and keeps the receipt, so a state chip narrows the current search instead of
// ending it.
void OrdersPage::selectFilter(OrderFilter filter) { cubit_->loadOrders(orderFilterState(filter)); }

// Tapping the selected chip yields nullopt. The false for keepReceipt is what makes that nullopt
// clear the filter; with true the stored receipt would stay. The state tab is carried over only
// from a loaded list, otherwise every state is loaded.
void OrdersPage::toggleReceipt(OrderReceipt receipt) {
  const std::optional<OrderReceipt> next = cubit_->receipt() == receipt ? std::nullopt : std::optional(receipt);
  const OrdersState& s = cubit_->state();
  cubit_->loadOrders(s.kind == OrdersState::Kind::loaded ? s.currentFilter : std::nullopt, std::nullopt, false, next);
}

// Builds a fresh header on each full render and repoints search_ and both chip lists at the new
// widgets. What must survive is kept outside it: the typed text in searchText_, the selection in
// the cubit and the queue in queue_.
QWidget* OrdersPage::buildHeaderBlock() {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("ordersHeaderBlock"));
  auto* column = flatColumn(block, AppSpacing::md);
  search_ = new AppSearchField(QStringLiteral("جست\u200cوجو با کد سفارش، نام مشتری یا رهگیری"));
  search_->setObjectName(QStringLiteral("ordersSearch"));
  // Restores the text before the signals are connected, so restoring it is not taken for typing.
  search_->setText(searchText_);
  QPointer<AppSearchField> field(search_);
  // Saves every edit, not just submitted text, so a rebuild caused by a notification does not lose
  // a half-typed search.
  connect(search_, &AppSearchField::changed, this, [this](const QString& text) { searchText_ = text; });
  connect(search_, &AppSearchField::submitted, this, [this] { submitSearch(searchText_); });
  column->addWidget(new tour::Coach(
      0, ordersTip(u"جست\u200cوجوی سفارش", u"با کد سفارش، نام مشتری یا کد رهگیری سفارش را پیدا کنید و ارسال بزنید."), search_));

  // Adding the queue to the new layout takes it out of the old header. This must happen before the
  // old body is deleted, or the queue would be deleted with it.
  if (queue_) column->addWidget(queue_);

  const OrdersState& s = cubit_->state();
  const std::optional<ProductOrderState> current = s.kind == OrdersState::Kind::loaded ? s.currentFilter : std::nullopt;
  auto* filters = new QWidget;
  auto* filterColumn = flatColumn(filters, AppSpacing::sm);
  auto* stateRow = new QWidget;
  auto* stateLayout = new QHBoxLayout(stateRow);
  stateLayout->setContentsMargins(0, 0, 0, 0);
  stateLayout->setSpacing(AppSpacing::sm);
  // The old chips are about to go with the previous body, so their pointers are dropped before the
  // new ones are collected.
  filterChips_.clear();
  for (const OrderFilter f : allOrderFilters()) {
    auto* chip = new AppChoiceChip(orderFilterLabel(f), orderFilterState(f) == current);
    chip->setObjectName(QStringLiteral("ordersFilter_%1").arg(int(f)));
    connect(chip, &AppChoiceChip::tapped, this, [this, f] { selectFilter(f); });
    filterChips_ << chip;
    stateLayout->addWidget(chip);
  }
  stateLayout->addStretch(1);
  filterColumn->addWidget(sidewaysRow(stateRow));
  auto* receiptRow = new QWidget;
  auto* receiptLayout = new QHBoxLayout(receiptRow);
  receiptLayout->setContentsMargins(0, 0, 0, 0);
  receiptLayout->setSpacing(AppSpacing::sm);
  receiptChips_.clear();
  for (const OrderReceipt r : allOrderReceipts()) {
    auto* chip = new AppChoiceChip(receiptChipLabel(r), cubit_->receipt() == r, orderReceiptColor(r));
    chip->setObjectName(QStringLiteral("ordersReceipt_%1").arg(int(r)));
    connect(chip, &AppChoiceChip::tapped, this, [this, r] { toggleReceipt(r); });
    receiptChips_ << chip;
    receiptLayout->addWidget(chip);
  }
  receiptLayout->addStretch(1);
  filterColumn->addWidget(sidewaysRow(receiptRow));
  column->addWidget(new tour::Coach(
      0,
      ordersTip(u"فیلتر وضعیت", u"سفارش\u200cها را بر اساس وضعیتشان (جدید، در حال پردازش، ارسال\u200cشده، تحویل\u200cشده، لغو) جدا کنید."),
      filters));
  return block;
}

// Tries to keep the existing list widget. It needs a shown, non-empty loaded list and an unchanged
// state, receipt and not-received count, because the chips were built from those three.
bool OrdersPage::updateInPlace() {
  const OrdersState& s = cubit_->state();
  if (!list_ || !shown_ || s.kind != OrdersState::Kind::loaded || s.orders.isEmpty() || shown_->filter != s.currentFilter ||
      shown_->receipt != cubit_->receipt() || shown_->notReceived != cubit_->notReceivedCount())
    return false;
  // Orders are compared by identity: a changed or newly read order is a new pointer.
  const QList<ProductOrderPtr>& was = shown_->orders;
  // Counts the leading orders that are still the same pointers. When 10 orders grow to 20, same is
  // 10 and only rows from index 10 on are filled again; when the third order was replaced, same is
  // 2 and the rows from index 2 follow.
  qsizetype same = 0;
  while (same < was.size() && same < s.orders.size() && was[same] == s.orders[same]) ++same;
  // The "more" row follows the last order: it changes with the orders after it, and with the
  // next page's loading.
  const int unchanged = int(same == was.size() && same == s.orders.size() && shown_->hasMore == s.hasMore && !s.hasMore ? same + 1 : same);
  // Updated before updateItems, so the next comparison runs against what the list is now given.
  shown_->orders = s.orders;
  shown_->hasMore = s.hasMore;
  list_->updateItems(int(s.orders.size()) + (s.hasMore ? 1 : 0), unchanged);
  return true;
}

// Runs on every cubit change. The in-place path ends early; the full path builds header, rows and
// footer, swaps the body, then restores focus and scroll position. Both emit rendered.
void OrdersPage::render() {
  const OrdersState& s = cubit_->state();
  QPointer<OrdersPage> self(this);
  if (updateInPlace()) {
    Q_EMIT rendered();
    return;
  }
  // The search keeps the keyboard across the rebuild its own Enter starts.
  QWidget* focused = QApplication::focusWidget();
  // Has to be read before buildHeaderBlock, which points search_ at the new field.
  const bool searching = search_ && focused && search_->isAncestorOf(focused);
  QWidget* header = buildHeaderBlock();
  QWidget* footer = nullptr;
  int count = 0;
  switch (s.kind) {
    case OrdersState::Kind::initial:
    case OrdersState::Kind::loading: {
      // Loading, error and empty states have no rows: count stays 0 and the footer fills the space
      // below the header, so search and chips remain usable.
      auto* skeleton = new AppSkeletonList(5);
      skeleton->setObjectName(QStringLiteral("ordersLoading"));
      skeleton->setFixedHeight(420);
      footer = skeleton;
      break;
    }
    case OrdersState::Kind::error: {
      auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary, AppButtonSize::medium);
      retry->setObjectName(QStringLiteral("ordersRetry"));
      connect(retry, &AppButton::pressed, this, [self] {
        if (self) self->cubit_->loadOrders();
      });
      auto* failed = new AppEmptyState(AppIcon::alertCircle, s.message, std::nullopt, retry);
      failed->setObjectName(QStringLiteral("ordersError"));
      footer = failed;
      break;
    }
    case OrdersState::Kind::loaded:
      if (s.orders.isEmpty()) {
        auto* empty = new AppEmptyState(AppIcon::clipboard, QStringLiteral("سفارشی در این بخش یافت نشد"));
        empty->setObjectName(QStringLiteral("ordersEmpty"));
        footer = empty;
      } else {
        // The "more" row counts as one item after the orders: 10 orders with a further page give
        // 11 items, and cardFor treats index 10 as that row.
        count = int(s.orders.size()) + (s.hasMore ? 1 : 0);
      }
      break;
  }
  // The list keeps its place when the same list changes (a quiet refresh, a further page).
  const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
  const bool keepPlace = list_ && s.kind == OrdersState::Kind::loaded && !s.orders.isEmpty();
  list_ = new AppAdaptiveList(AppAdaptiveListArgs{
      .itemCount = count,
      .itemBuilder = [self](QWidget* recycled, int index) -> QWidget* { return self ? self->cardFor(recycled, index) : nullptr; },
      .padding = QMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::xl),
      .header = header,
      .spacing = AppSpacing::md,
      .footer = footer});
  list_->setObjectName(QStringLiteral("ordersList"));
  // Remembered only for a list with orders. Any other state resets it, which forces a full build
  // the next time.
  if (s.kind == OrdersState::Kind::loaded && !s.orders.isEmpty())
    shown_ = Shown{s.orders, s.hasMore, s.currentFilter, cubit_->receipt(), cubit_->notReceivedCount()};
  else
    shown_.reset();
  QWidget* next = list_;
  // The old body may hold the very chip or field whose signal led here, so it is deleted later,
  // from the event loop, and not at once.
  if (body_) {
    stack_->removeWidget(body_);
    body_->deleteLater();
  }
  body_ = next;
  stack_->addWidget(body_);
  stack_->setCurrentWidget(body_);
  if (searching)
    if (auto* edit = search_->findChild<QLineEdit*>()) edit->setFocus();
  // Waits one turn of the event loop, because a new list has no scroll range before its layout and
  // would clamp the value to 0.
  if (keepPlace && scrolled > 0) QTimer::singleShot(0, list_, [list = QPointer<AppAdaptiveList>(list_), scrolled] {
    if (list) list->verticalScrollBar()->setValue(scrolled);
  });
  if (s.kind == OrdersState::Kind::loaded && open_ && !openHandled_) {
    // Set before the timer is queued, so a second render in between cannot queue another opening.
    openHandled_ = true;  // never reset: a failed attempt is not repeated
    QTimer::singleShot(0, this, [self] {
      if (self) self->openNamed();
    });
  }
  Q_EMIT rendered();
}

// Called by the list for each row it fills. The recycled view may be of either kind or null, so
// its kind is checked before reuse; a view that does not fit is ignored and a new one returned.
QWidget* OrdersPage::cardFor(QWidget* recycled, int index) {
  const OrdersState& s = cubit_->state();
  QPointer<OrdersPage> self(this);
  if (index >= s.orders.size()) {
    auto* more = recycled && recycled->objectName() == QLatin1String("ordersMore") ? static_cast<AppButton*>(recycled) : nullptr;
    if (!more) {
      more = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::medium);
      more->setObjectName(QStringLiteral("ordersMore"));
      // Connected only when the button is created; connecting again on reuse would load several
      // pages with one press.
      connect(more, &AppButton::pressed, this, [self] {
        if (self) self->cubit_->loadMore();
      });
    }
    more->setLabel(cubit_->loadingMore() ? QStringLiteral("در حال دریافت…") : QStringLiteral("سفارش\u200cهای بیشتر"));
    more->setLoading(cubit_->loadingMore());
    return more;
  }
  const ProductOrderPtr order = s.orders[index];
  std::function<void()> track;
  // Without a courier share for this store, track stays empty and the card gets no tracking
  // action.
  if (const std::optional<qint64> share = order->miareTrackingShareId(seams_.storeId)) {
    track = [go = seams_.go, location = miareTrackingLocation(*share, order->orderCode)] { go(location); };
  }
  const std::optional<int> shipment = order->miareShipmentStatus(seams_.storeId);
  // Only shipment statuses 2 to 4 reach the card as a handover: 3 is passed on, 1 and 5 become
  // nullopt.
  const std::optional<int> handover = shipment && *shipment >= 2 && *shipment <= 4 ? shipment : std::nullopt;
  auto open = [self, order] {
    if (self) self->openOrder(order);
  };
  // A recycled card is bound to new callbacks as well as new data, since the old ones still hold
  // the previous order.
  auto* card = qobject_cast<OrderSummaryCard*>(recycled);
  if (card) card->bind(orderSummaryCardData(*order), std::move(open), std::move(track), handover);
  else card = new OrderSummaryCard(orderSummaryCardData(*order), std::move(open), std::move(track), handover);
  // The first card carries the tour's tip; whichever view shows it.
  auto* tip = card->findChild<CardTip*>(QString(), Qt::FindDirectChildrenOnly);
  if (index == 0 && !tip) new CardTip(card);
  else if (index != 0) delete tip;
  return card;
}

// Everything needed across the wait is copied into locals, because the page can be deleted while
// the sheet is open; after co_await members are touched only if self is still set. A true answer
// reloads the current tab from its first page, with search and receipt kept.
QCoro::Task<void> OrdersPage::openOrder(ProductOrderPtr order) {
  QPointer<OrdersPage> self(this);
  ++opened_;
  OrdersCubit* cubit = cubit_;
  const auto open = seams_.openOrder;
  const bool changed = co_await open(this, order, cubit);
  if (!self || !changed) co_return;
  const OrdersState& s = cubit_->state();
  cubit_->loadOrders(s.kind == OrdersState::Kind::loaded ? s.currentFilter : std::nullopt);
}

// Looks for the wanted text as id or order code among the loaded orders and asks the server only
// if none matches, so a link to an order beyond the first page still works. A failed lookup gives
// null and ends quietly.
QCoro::Task<void> OrdersPage::openNamed() {
  QPointer<OrdersPage> self(this);
  const QString wanted = open_.value_or(QString());
  ProductOrderPtr found;
  for (const ProductOrderPtr& o : cubit_->state().orders)
    if (o->id == wanted || o->orderCode == wanted) {
      found = o;
      break;
    }
  if (!found) {
    OrdersCubit* cubit = cubit_;
    found = co_await cubit->getOrderDetails(wanted);
  }
  if (!self || !found) co_return;
  co_await openOrder(found);
}

}  // namespace brivel
