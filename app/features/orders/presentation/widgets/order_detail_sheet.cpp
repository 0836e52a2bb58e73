/*
 * Shows one order to the seller and runs the actions on it. The order handed in is drawn at once
 * and then read again in full; rebuild() replaces header and body with new widgets made from
 * order_, awaiting_ and the saved field texts. Status, tracking, note, cancellation and item
 * changes go through run(), courier shares through miareAction(), and both end in a reload. Code
 * that touches members after an await first checks a QPointer to the sheet, and generation_ lets
 * the latest read win. Typed text lives in the field widgets, so it must be copied to
 * trackingText_ and noteText_ before a rebuild that should keep it.
 */
#include "app/features/orders/presentation/widgets/order_detail_sheet.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/notifications/brivel_notification_service.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/url_opener.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/reserves/presentation/display/reserve_detail_cards.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_workspace.h"
#include "app/core/router/app_router.h"
#include "app/core/router/navigation_state.h"
#include "app/features/orders/presentation/widgets/miare_handover.h"
#include "app/features/orders/presentation/widgets/miare_queue.h"
#include "app/core/status/code_status.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_detail_section.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_text_dialog.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// Sets the same margin on all four sides; callers that need uneven margins set them again on the
// returned layout.
QVBoxLayout* sheetColumn(QWidget* host, int spacing, int margin = 0) {
  QVBoxLayout* layout = flatColumn(host, spacing);
  layout->setContentsMargins(margin, margin, margin, margin);
  return layout;
}

QString toman(double amount) { return formatPersianNumber(amount) + QStringLiteral(" تومان"); }

// QString::number adds no thousands separators, so a store id or a count stays one plain run of
// digits.
QString persianCount(qint64 n) { return toPersianDigits(QString::number(n)); }

// The row icon by the label's words: the name, a phone, a place, the delivery, the mail.
std::optional<AppIcon> orderRowIcon(const QString& label) {
  // The first match wins and the test is for a part of the label, so "نام مشتری" gets the user
  // icon. A label with none of the words, such as "کد پستی", gets no icon.
  if (label.contains(QStringLiteral("نام"))) return AppIcon::user;
  if (label.contains(QStringLiteral("موبایل")) || label.contains(QStringLiteral("تلفن"))) return AppIcon::phone;
  if (label.contains(QStringLiteral("شهر")) || label.contains(QStringLiteral("نشانی"))) return AppIcon::mapPin;
  if (label.contains(QStringLiteral("ارسال"))) return AppIcon::car;
  if (label.contains(QStringLiteral("ایمیل"))) return AppIcon::mail;
  return std::nullopt;
}

// A missing value and an empty one both show "ثبت نشده", so callers pass the optional fields of
// the order as they are. For the customer's name a view of its own is set beside the plain value,
// with the same fallback text.
QWidget* infoRow(const QString& label, const std::optional<QString>& value, bool customerName = false) {
  AppDetailRowArgs args;
  args.label = label;
  args.value = value && !value->isEmpty() ? *value : QStringLiteral("ثبت نشده");
  args.icon = orderRowIcon(label);
  if (customerName) args.valueView = new CustomerNameText(value.value_or(QString()), QStringLiteral("ثبت نشده"), 12, 2);
  return new AppDetailRow(args);
}

// Emphasis is tested before the words, so the final amount is in the success colour whatever its
// label says. "تخفیف" gives the danger colour, and a label without a listed word, such as "مبلغ
// کالاها", the normal text colour.
AdaptiveColor moneyColor(const QString& label, bool emphasized) {
  if (emphasized) return AppColors::success;
  if (label.contains(QStringLiteral("تخفیف"))) return AppColors::danger;
  if (label.contains(QStringLiteral("ارسال"))) return AppColors::orange;
  if (label.contains(QStringLiteral("کیف"))) return AppColors::info;
  return AppColors::textPrimary;
}

QWidget* moneyRow(const QString& label, double amount, bool emphasized = false) {
  AppDetailRowArgs args;
  args.label = label;
  args.value = toman(amount);
  args.color = moneyColor(label, emphasized);
  args.emphasized = emphasized;
  return new AppDetailRow(args);
}

QWidget* section(AppIcon icon, const QString& title, QList<QWidget*> rows, const QString& name) {
  auto* s = new AppDetailSection(AppDetailSectionArgs{.icon = icon, .title = title, .rows = std::move(rows)});
  s->setObjectName(name);
  return s;
}

QWidget* mutedText(const QString& text, const QString& name = {}) {
  auto* t = new AppText(text, AppTextStyles::size12.c(AppColors::textSecondary), 0);
  if (!name.isEmpty()) t->setObjectName(name);
  return t;
}

// Two parts side by side from `minWidth`, else one above the other.
class SideBySide : public QWidget {
 public:
  // Starts stacked and lets the first resize choose the direction. Both parts get stretch 1, so
  // they share the width equally when side by side, and the top alignment keeps the shorter one at
  // its own height. Adding them to the layout makes them children of this widget, which then owns
  // them.
  SideBySide(QWidget* first, QWidget* second, int minWidth) : first_(first), second_(second), minWidth_(minWidth) {
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(AppSpacing::md);
    layout_->addWidget(first_, 1, Qt::AlignTop);
    layout_->addWidget(second_, 1, Qt::AlignTop);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // With a minWidth of 620, a width of 619 stacks the parts and 620 puts them side by side. Qt
    // mirrors LeftToRight under a right-to-left layout direction, so the first part then stands on
    // the right.
    const auto direction = width() >= minWidth_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Changing the direction invalidates the layout, so it is set only when the width crosses the
    // limit and not on each step of a resize.
    if (layout_->direction() != direction) layout_->setDirection(direction);
  }

 private:
  QWidget* first_;
  QWidget* second_;
  int minWidth_;
  QBoxLayout* layout_;
};

}  // namespace

// --- The sheet -------------------------------------------------------------------------------

OrderDetailContent::OrderDetailContent(ProductOrderPtr order, OrdersCubit* cubit, OrderDetailSeams seams, QWidget* parent)
    : QWidget(parent), order_(std::move(order)), cubit_(cubit), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("orderDetailSheet"));
  // The sheet must be able to take the focus itself, or keyPressEvent would get Escape only by way
  // of a focused child.
  setFocusPolicy(Qt::StrongFocus);
  // Both texts are set before the first rebuild(), which fills the new fields from them.
  trackingText_ = order_->trackingCode.value_or(QString());
  noteText_ = sellerNote(*order_);
  auto* column = sheetColumn(this, 0);
  // The header gets its empty layout here, once; rebuild() only swaps the widget inside it and
  // relies on that layout being there.
  header_ = new QWidget;
  sheetColumn(header_, 0);
  column->addWidget(header_);
  progress_ = new QProgressBar;
  progress_->setObjectName(QStringLiteral("orderProgress"));
  // A range from 0 to 0 makes Qt draw a moving busy bar instead of a percentage. syncBusy() shows
  // and hides it.
  progress_->setRange(0, 0);
  progress_->setFixedHeight(3);
  progress_->setTextVisible(false);
  column->addWidget(progress_);
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("orderScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(scroll_, 1);

  // The courier data is read again every 30 s, on resume and on courier notifications.
  timer_ = (seams_.timers ? *seams_.timers : TimerSource::system()).createTimer(this);
  // The timer, resume and notification connections have the sheet as receiver, so Qt drops them
  // with it and none can reach a deleted sheet. They may fire close together: a refresh that
  // starts later makes the earlier one drop its result.
  connect(timer_, &Timer::timeout, this, &OrderDetailContent::refreshAwaiting);
  timer_->startRepeating(kCourierRefresh);
  AppLifecycle& lifecycle = seams_.lifecycle ? *seams_.lifecycle : AppLifecycle::instance();
  connect(&lifecycle, &AppLifecycle::resumed, this, &OrderDetailContent::refreshAwaiting);
  BrivelNotificationService& service = seams_.notifications ? *seams_.notifications : BrivelNotificationService::instance();
  connect(&service, &BrivelNotificationService::shipmentUpdates, this, &OrderDetailContent::refreshAwaiting);
  NotificationInboxViewModel& inbox = seams_.inbox ? *seams_.inbox : NotificationInboxViewModel::instance();
  connect(&inbox, &NotificationInboxViewModel::newItems, this, [this](const BrivelInboxNotification& item) {
    if (isShipmentInboxItem(item)) refreshAwaiting();
  });
  // The first rebuild shows the order the caller already had, so the seller sees content while
  // loadFullOrder() waits for the server. A QCoro task starts at once and runs on after its
  // returned object is dropped, so the constructor need not keep it.
  rebuild();
  loadFullOrder();
}

OrderDetailContent::~OrderDetailContent() = default;

// An order with a system note gives an empty seller note, so that text does not land in the
// editable field; buildActions() shows it as an error hint instead.
QString OrderDetailContent::sellerNote(const ProductOrder& order) {
  if (order.systemNote()) return {};
  return order.adminDescription.value_or(QString());
}

// The live field wins, and the saved text answers while there is no field: before the first
// rebuild and on courier orders, which get no tracking field. Assigning the result to
// trackingText_ is how callers keep typed text over a rebuild.
QString OrderDetailContent::trackingText() const { return trackingField_ ? trackingField_->text() : trackingText_; }
QString OrderDetailContent::noteText() const { return noteField_ ? noteField_->text() : noteText_; }

// Reads the courier queue and keeps the entries of this order. After the await it uses only its
// parameter and locals, so it needs no check that the sheet still exists; its callers make that
// check. The order comes by value, so the shared pointer keeps it alive during the read.
QCoro::Task<QList<AwaitingShipment>> OrderDetailContent::loadAwaiting(ProductOrderPtr order) {
  QPointer<OrdersCubit> cubit = cubit_;
  if (!order || !order->isMiare() || !cubit) co_return {};
  std::optional<QList<AwaitingShipment>> read;
  try {
    read = co_await cubit->awaitingShipments();
  } catch (...) {
  }
  // A read that throws leaves `read` empty, so it ends here just like one that returned no list:
  // with an empty result and no exception for the caller.
  if (!read) co_return {};
  const QList<AwaitingShipment> all = *read;
  QList<AwaitingShipment> mine;
  for (const AwaitingShipment& a : all) {
    // One of three matches is enough: the share's id, the order's id or the order's code. An order
    // with shares 11 and 12 takes an entry whose productOrderStoreId is 12, even when that entry
    // carries no order code.
    const bool share = std::any_of(order->shares.begin(), order->shares.end(), [&a](const ProductOrderShare& s) { return s.id == a.productOrderStoreId; });
    if (share || a.productOrderId == order->id || (a.orderCode && *a.orderCode == order->orderCode)) mine << a;
  }
  co_return mine;
}

QCoro::Task<void> OrderDetailContent::refreshAwaitingNow() {
  // Never during an action or a full load: those read the courier shares themselves.
  if (busyOrLoading()) co_return;
  // Counts the reads that really start; calls turned away above are not counted.
  ++courierRefreshes_;
  QPointer<OrderDetailContent> self(this);
  // Each read takes the next number and compares it after the wait. If this one takes 4 and a full
  // load then takes 5, the refresh finds 5 in generation_ and leaves the screen to the load.
  const quint64 generation = ++generation_;
  const QList<AwaitingShipment> awaiting = co_await loadAwaiting(order_);
  if (!self || generation != generation_) co_return;
  // An unchanged list ends here without a rebuild, so the periodic read does not replace the field
  // the seller is typing in, with its cursor and focus.
  if (awaiting == awaiting_) co_return;
  awaiting_ = awaiting;
  // Typed text is copied out of the fields first, because rebuild() forgets the old fields and
  // fills the new ones from these two strings.
  trackingText_ = trackingText();
  noteText_ = noteText();
  rebuild();
}

// A void slot for the signals; the task it drops runs on by itself.
void OrderDetailContent::refreshAwaiting() { refreshAwaitingNow(); }

// Asks, runs the courier action, then reloads. The busy flag is tested before the dialog and again
// after it, since another action may have started while the seller was deciding.
QCoro::Task<void> OrderDetailContent::miareAction(AwaitingShipment shipment) {
  if (busy_) co_return;
  QPointer<OrderDetailContent> self(this);
  // The callable is a local copy, so it and what it captures outlive the await even if the sheet
  // is destroyed while the dialog is open.
  const std::function<QCoro::Task<bool>(QWidget*, AwaitingShipment)> asker = seams_.askCourier ? seams_.askCourier : confirmMiareAction;
  const bool yes = co_await asker(this, shipment);
  if (!self || !yes || busy_ || !cubit_) co_return;
  busy_ = true;
  syncBusy();
  rebuild();
  OrdersCubit* cubit = cubit_;
  const MiareActionOutcome outcome = co_await runMiareAction(cubit, shipment);
  if (!self) co_return;
  // On success the share leaves the list at once, so the rebuild below does not offer the same
  // action again while the server is still being read. On an error the share stays until the
  // reload brings the server's list.
  if (!outcome.error) {
    changed_ = true;
    const qint64 id = shipment.productOrderStoreId;
    awaiting_.erase(std::remove_if(awaiting_.begin(), awaiting_.end(), [id](const AwaitingShipment& a) { return a.productOrderStoreId == id; }),
                    awaiting_.end());
  }
  // A suppressed refusal shows no toast, but the reload below still runs and brings the tiles in
  // line with where the share has gone.
  if (!outcome.suppressed) message(outcome.error.value_or(outcome.message), outcome.error.has_value());
  trackingText_ = trackingText();
  noteText_ = noteText();
  loading_ = true;
  rebuild();
  // Passing true keeps what the seller typed in the note or tracking field, since a courier action
  // has nothing to do with either.
  co_await loadFullOrder(true);
  if (!self) co_return;
  // busy_ is still true during the rebuild at the end of the load, and a tile takes its busy state
  // when it is built; syncBusy() does not reach tiles. Without this second rebuild they would stay
  // busy.
  busy_ = false;
  rebuild();
}

void OrderDetailContent::message(const QString& text, bool isError) { showAppToast(this, text, isError ? ToastType::error : ToastType::success); }

// Hands changed_ to whoever opened the sheet; showOrderDetailSheet() turns it into its bool
// result.
void OrderDetailContent::closeSheet() { OverlayHost::close(this, changed_); }

void OrderDetailContent::leaveForTracking(qint64 shareId) {
  // The list follows what changed here even when the seller leaves for the tracking page.
  const QString location = miareTrackingLocation(shareId, order_->orderCode);
  const std::function<void(const QString&)> go =
      seams_.go ? seams_.go : [](const QString& l) { AppRouter::router().go(l); };
  // The location and the navigation function are in locals by now, so no member is needed once the
  // sheet is closed. Closing comes first so that the new page does not open under the sheet.
  OverlayHost::close(this, changed_);
  go(location);
}

// Escape takes the same way as the close button, so changes are reported to the opener here too.
// Other keys go to QWidget, which leaves them unaccepted for the parent.
void OrderDetailContent::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closeSheet();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Reads the order and then its courier shares, and shows both in one rebuild. With keepFields the
// typed texts survive; miareAction() and the failure path of run() ask for that, so a refused save
// does not lose the input.
QCoro::Task<void> OrderDetailContent::loadFullOrder(bool keepFields) {
  QPointer<OrderDetailContent> self(this);
  const quint64 generation = ++generation_;
  QPointer<OrdersCubit> cubit = cubit_;
  const QString id = order_->id;
  ProductOrderPtr fresh;
  // `fresh` stays null when the cubit is gone or gives no order. The order on screen then remains,
  // but its courier shares are still read and the loading state still ends.
  if (cubit) fresh = co_await cubit->getOrderDetails(id);
  if (!self) co_return;
  // The new order is preferred for matching, since it may hold shares that the list's shorter
  // version lacked.
  const QList<AwaitingShipment> awaiting = co_await loadAwaiting(fresh ? fresh : order_);
  // A load overtaken by a newer read stops before it clears loading_; the newer one is left to
  // finish the job.
  if (!self || generation != generation_) co_return;
  awaiting_ = awaiting;
  // Keep what is being typed: the fields take the server's values only on a fresh view.
  trackingText_ = trackingText();
  noteText_ = noteText();
  loading_ = false;
  if (fresh) {
    order_ = fresh;
    // Two cases for a tracking field with "12" typed and "99" on the server: with keepFields it
    // still shows "12" after the reload, without it "99".
    if (!keepFields) {
      trackingText_ = fresh->trackingCode.value_or(QString());
      noteText_ = sellerNote(*fresh);
    }
  }
  rebuild();
}

// The common path of the seller's changes. `action` returns an error text, or none on success;
// `onSuccess`, if given, makes the changed order to show until the server's version arrives. The
// result tells whether the action succeeded, and the dialogs use it to decide whether to close. A
// call during another action does nothing and returns false.
QCoro::Task<bool> OrderDetailContent::run(std::function<QCoro::Task<std::optional<QString>>()> action, QString successText,
                                          std::function<ProductOrder(const ProductOrder&)> onSuccess) {
  if (busy_) co_return false;
  QPointer<OrderDetailContent> self(this);
  busy_ = true;
  syncBusy();
  // `action` is a parameter, so it lives in this coroutine's frame until the end. That matters
  // because it is itself a coroutine lambda, whose captures must exist for as long as it is
  // suspended.
  const std::optional<QString> failure = co_await action();
  if (!self) co_return false;
  // busy_ hands over to loading_ with no await between the two, so no click can slip in before the
  // reload has begun.
  busy_ = false;
  trackingText_ = trackingText();
  noteText_ = noteText();
  loading_ = true;
  if (!failure) {
    changed_ = true;
    // A new object replaces the shared one, which is const; closures that captured the former
    // order keep an unchanged copy. Item adjustments pass no onSuccess, so they show the old items
    // until the reload.
    if (onSuccess) order_ = std::make_shared<const ProductOrder>(onSuccess(*order_));
    rebuild();
    message(successText, false);
    // Nothing after this await reads a member, so no further check of the sheet is needed. The
    // returned value is that of the action, whatever becomes of the reload.
    co_await loadFullOrder();
    co_return true;
  }
  message(*failure, true);
  rebuild();
  co_await loadFullOrder(true);
  co_return false;
}

// The closure holds a QPointer to the cubit and a shared pointer to the order instead of the
// sheet, so it can finish after the sheet is gone. A vanished cubit becomes an error text, which
// run() shows like a refusal by the server.
QCoro::Task<void> OrderDetailContent::changeStatus(int statusId) {
  QPointer<OrdersCubit> cubit = cubit_;
  const ProductOrderPtr order = order_;
  std::function<QCoro::Task<std::optional<QString>>()> action = [cubit, order, statusId]() -> QCoro::Task<std::optional<QString>> {
    if (!cubit) co_return QStringLiteral("تغییر مرحله سفارش انجام نشد.");
    co_return co_await cubit->updateStatus(order, statusId);
  };
  // The calls to copyWith differ by position: the note goes first, the cancellation time second,
  // the status third and the tracking code fourth, with nullopt in the places before it.
  std::function<ProductOrder(const ProductOrder&)> local = [statusId](const ProductOrder& o) { return o.copyWith(std::nullopt, std::nullopt, statusId); };
  const QString text = QStringLiteral("مرحله سفارش به\u200cروزرسانی شد.");
  co_await run(std::move(action), text, std::move(local));
}

QCoro::Task<void> OrderDetailContent::saveTracking() {
  QPointer<OrdersCubit> cubit = cubit_;
  const ProductOrderPtr order = order_;
  // The text is taken at the press, so later typing does not change what is sent or what the local
  // copy shows. The cubit gets it as typed; the local order gets it trimmed, so " 123 " is shown
  // as "123".
  const QString code = trackingText();
  std::function<QCoro::Task<std::optional<QString>>()> action = [cubit, order, code]() -> QCoro::Task<std::optional<QString>> {
    if (!cubit) co_return QStringLiteral("ثبت کد رهگیری انجام نشد.");
    co_return co_await cubit->saveTracking(order, code);
  };
  std::function<ProductOrder(const ProductOrder&)> local = [code](const ProductOrder& o) {
    return o.copyWith(std::nullopt, std::nullopt, std::nullopt, code.trimmed());
  };
  const QString text = QStringLiteral("کد رهگیری ذخیره شد.");
  co_await run(std::move(action), text, std::move(local));
}

QCoro::Task<void> OrderDetailContent::saveNote() {
  QPointer<OrdersCubit> cubit = cubit_;
  const ProductOrderPtr order = order_;
  // Taken at the press, as in saveTracking(), and trimmed only for the local copy.
  const QString note = noteText();
  std::function<QCoro::Task<std::optional<QString>>()> action = [cubit, order, note]() -> QCoro::Task<std::optional<QString>> {
    if (!cubit) co_return QStringLiteral("ثبت یادداشت فروشنده انجام نشد.");
    co_return co_await cubit->saveDescription(order, note);
  };
  std::function<ProductOrder(const ProductOrder&)> local = [note](const ProductOrder& o) { return o.copyWith(note.trimmed()); };
  const QString text = QStringLiteral("یادداشت ذخیره شد.");
  co_await run(std::move(action), text, std::move(local));
}

QCoro::Task<void> OrderDetailContent::cancelOrder() {
  QPointer<OrderDetailContent> self(this);
  // With one share or none the order is cancelled outright and refunded; with two or more, only a
  // request is sent, since other stores are involved. The choice is made once and captured, so the
  // call matches the wording of the dialog even if the order is reloaded while it is open.
  const bool direct = order_->shares.size() <= 1;
  TextDialogArgs args;
  args.title = direct ? QStringLiteral("لغو سفارش") : QStringLiteral("درخواست لغو سفارش");
  args.message = direct ? QStringLiteral("سفارش کامل لغو می\u200cشود و مبلغ پرداختی به کیف پول مشتری برمی\u200cگردد. این کار برگشت\u200cپذیر نیست.")
                        : QStringLiteral("این سفارش چند فروشگاه دارد؛ درخواست شما برای بررسی به بریول می\u200cرود و سفارش هنوز لغو نشده است.");
  args.hint = QStringLiteral("علت لغو را بنویسید (به مشتری نمایش داده می\u200cشود)");
  args.requiredError = QStringLiteral("علت لغو را بنویسید.");
  args.confirmLabel = QStringLiteral("ثبت درخواست");
  args.destructive = true;
  args.name = QStringLiteral("orderCancelReason");
  // The dialog stays with the typed reason until the server holds the cancellation.
  std::function<QCoro::Task<bool>(QString)> submit = [self, direct](QString reason) -> QCoro::Task<bool> {
    // If the sheet has gone, false reports that nothing was submitted. Otherwise the order is
    // taken now and not when the dialog opened, so a reload in between is respected.
    if (!self) co_return false;
    QPointer<OrdersCubit> cubit = self->cubit_;
    const ProductOrderPtr order = self->order_;
    std::function<QCoro::Task<std::optional<QString>>()> action = [cubit, order, reason, direct]() -> QCoro::Task<std::optional<QString>> {
      if (!cubit) co_return QStringLiteral("لغو سفارش انجام نشد.");
      if (direct) co_return co_await cubit->cancelOrder(order, reason);
      co_return co_await cubit->requestCancellation(order, reason);
    };
    std::function<ProductOrder(const ProductOrder&)> local;
    // A request leaves the order's stage alone, so the local copy only gets a cancellation time.
    // buildActions() looks at whether one exists, and for an order of several shares it then drops
    // the cancel button at once, ahead of the reload.
    if (!direct) local = [](const ProductOrder& o) { return o.copyWith(std::nullopt, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)); };
    const QString text = direct ? QStringLiteral("سفارش لغو شد و مبلغ به کیف پول مشتری برگشت.")
                                : QStringLiteral("درخواست لغو ثبت شد؛ سفارش تا بررسی بریول لغو نشده است.");
    const bool done = co_await self->run(std::move(action), text, std::move(local));
    co_return done;
  };
  co_await askAppText(this, args, std::move(submit));
}

// Opens the count dialog and passes its choice to run(). The item comes by value because order_,
// and the items in it, may be replaced while the dialog is open. The dialog's own result is not
// needed: `submit` has done the work by the time it closes.
QCoro::Task<void> OrderDetailContent::adjustItem(ProductOrderItem item) {
  QPointer<OrderDetailContent> self(this);
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  std::function<QCoro::Task<bool>(qint64, QString)> submit = [self, item](qint64 count, QString reason) -> QCoro::Task<bool> {
    if (!self) co_return false;
    QPointer<OrdersCubit> cubit = self->cubit_;
    const ProductOrderPtr order = self->order_;
    std::function<QCoro::Task<std::optional<QString>>()> action = [cubit, order, item, count, reason]() -> QCoro::Task<std::optional<QString>> {
      if (!cubit) co_return QStringLiteral("اصلاح تعداد کالا انجام نشد.");
      co_return co_await cubit->adjustItem(order, item, count, reason);
    };
    // `count` is the new amount and not the number taken off: going from 3 to 1 arrives here as 1,
    // and 0 removes the item.
    const QString text = count == 0 ? QStringLiteral("کالا حذف شد و مبلغ آن به کیف پول مشتری برگشت.")
                                    : QStringLiteral("تعداد کالا کم شد و مبلغ متناسب به کیف پول مشتری برگشت.");
    const bool done = co_await self->run(std::move(action), text);
    co_return done;
  };
  auto* dialog = new AdjustItemDialog(item, std::move(submit));
  co_await host->showDialog(dialog);
}

void OrderDetailContent::callCustomer() {
  const QString mobile = order_->customerMobile.value_or(QString());
  // A missing number or one that gives no dial address ends quietly; the toast is for a valid
  // number that no dialler would open.
  if (!reserveDialUrl(mobile)) return;
  if (!dialReservePhone(mobile, seams_.opener)) message(kNoDialer, true);
}

// Applies the busy state to the widgets that exist now. Buttons are disabled and the item
// adjusters are hidden. Courier tiles are not covered: they change with a rebuild.
void OrderDetailContent::syncBusy() {
  const bool blocked = busyOrLoading();
  progress_->setVisible(blocked);
  // "enabledWhenFree" remembers what the button should be when nothing runs. Enabling them all
  // after an action would also open the ship button of a postal order that still has no tracking
  // code.
  for (const QPointer<AppButton>& b : guarded_)
    if (b) b->setEnabled(!blocked && b->property("enabledWhenFree").toBool());
  for (const QPointer<QWidget>& w : adjusters_)
    if (w) w->setVisible(!blocked);
}

// Draws the sheet anew from the members. Callers update order_, awaiting_ and the flags first, and
// save the typed texts if these should survive.
void OrderDetailContent::rebuild() {
  // The lists and field pointers are emptied before building, because buildBody() fills them again
  // and the old widgets live on until the event loop deletes them. With null fields,
  // trackingText() and noteText() fall back to the saved strings.
  guarded_.clear();
  adjusters_.clear();
  trackingField_ = nullptr;
  noteField_ = nullptr;
  const ProductOrder& o = *order_;
  const ProductOrderState state = o.displayState();
  const AdaptiveColor stateColor = productOrderStateColor(state);
  // The header.
  if (QLayout* layout = header_->layout())
    while (QLayoutItem* item = layout->takeAt(0)) {
      // deleteLater() and not delete, since a rebuild can be started by a signal of the very
      // widget being replaced. The layout item is ours after takeAt(), so it is deleted by hand.
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
  QPointer<OrderDetailContent> self(this);
  auto* head = new AppDetailHeader(AppDetailHeaderArgs{.icon = AppIcon::document,
                                                       .title = QStringLiteral("سفارش ") + o.orderCode,
                                                       .subtitle = o.isPaid ? QStringLiteral("پرداخت شده") : QStringLiteral("پرداخت نشده"),
                                                       .status = productOrderStateTitle(state),
                                                       .color = stateColor,
                                                       .onClose = [self] {
                                                         if (self) self->closeSheet();
                                                       }});
  head->setObjectName(QStringLiteral("orderDetailHeader"));
  header_->layout()->addWidget(head);

  // Read before the body is swapped, because the new body starts at the top.
  const int scrolled = scroll_->verticalScrollBar()->value();
  QWidget* body = buildBody();
  // takeWidget() gives the old body back to us. setWidget() alone would delete it on the spot,
  // perhaps while one of its buttons is still emitting its signal.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(body);
  // The new body has no final height until the event loop has laid it out. Setting the offset now
  // could meet a range that still ends at 0, and Qt would cut 400 down to 0.
  QTimer::singleShot(0, scroll_, [scroll = QPointer<QScrollArea>(scroll_), scrolled] {
    if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
  });
  // Must follow buildBody(), which registers the new buttons and adjusters in the lists that this
  // walks through.
  syncBusy();
  Q_EMIT rebuilt();
}

// Builds the cards from top to bottom and returns a body without a parent, which the scroll area
// takes over. As a side effect it fills guarded_, adjusters_ and the field pointers, so it belongs
// inside rebuild(), which clears them first.
QWidget* OrderDetailContent::buildBody() {
  const ProductOrder& o = *order_;
  const ProductOrderState state = o.displayState();
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("orderBody"));
  auto* column = sheetColumn(body, AppSpacing::md, AppSpacing::lg);

  const QString created = formatJalali(o.createDate.value_or(QString()));
  QList<ReserveDashboardTile> tiles{
      {QStringLiteral("زمان ثبت سفارش"), created.isEmpty() ? QStringLiteral("مشخص نشده") : created, AppIcon::calendar, QString(), AppColors::info},
      {QStringLiteral("مشتری"), o.customerName.value_or(QStringLiteral("نام ثبت نشده")), AppIcon::user, o.customerMobile.value_or(QString()),
       AppColors::info},
      {QStringLiteral("وضعیت سفارش"), productOrderStateTitle(state), AppIcon::box, QString(), productOrderStateColor(state)},
      {QStringLiteral("مبلغ کالاهای این فروشگاه"), toman(o.price), AppIcon::wallet,
       o.isPaid ? QStringLiteral("سفارش پرداخت شده است") : QStringLiteral("در انتظار پرداخت"), AppColors::success},
      {QStringLiteral("روش ارسال"), o.deliveryTypeName.value_or(QStringLiteral("مشخص نشده")), AppIcon::car, o.cityName.value_or(QString()),
       AppColors::violet},
      {QStringLiteral("تعداد کالا"), formatPersianNumber(double(o.liveItemCount())) + QStringLiteral(" عدد"), AppIcon::store,
       QStringLiteral("اقلام همین فروشگاه"), AppColors::info},
  };
  auto* summary = new ReserveDashboardSummary(tiles);
  summary->setObjectName(QStringLiteral("orderSummary"));
  column->addWidget(summary);
  column->addWidget(buildActions());

  QList<QWidget*> customerRows{infoRow(QStringLiteral("نام مشتری"), o.customerName, true), infoRow(QStringLiteral("شماره همراه"), o.customerMobile),
                               infoRow(QStringLiteral("ایمیل"), o.customerEmail)};
  // Without structured address data the address is joined from city and street as a plain row;
  // with it, the location card further down shows the address and these rows are left out. Blank
  // parts are skipped, so "تهران" with a street of spaces gives just "تهران". No part at all gives
  // the "ثبت نشده" text.
  if (o.addressInfo.isEmpty()) {
    QStringList parts;
    for (const std::optional<QString>& part : {o.cityName, o.addressText})
      if (part && !part->trimmed().isEmpty()) parts << part->trimmed();
    customerRows << infoRow(QStringLiteral("آدرس"), parts.isEmpty() ? std::optional<QString>() : parts.join(QStringLiteral("، ")));
    customerRows << infoRow(QStringLiteral("کد پستی"), o.postalCode);
  }
  customerRows << infoRow(QStringLiteral("روش ارسال"), o.deliveryTypeName);
  QWidget* customer = section(AppIcon::user, QStringLiteral("اطلاعات مشتری و ارسال"), customerRows, QStringLiteral("orderCustomer"));
  QWidget* invoice = section(AppIcon::document, QStringLiteral("صورتحساب سفارش"),
                             {moneyRow(QStringLiteral("مبلغ کالاها"), o.basePrice), moneyRow(QStringLiteral("تخفیف"), o.discountPrice),
                              moneyRow(QStringLiteral("مبلغ نهایی کالاها"), o.price, true)},
                             QStringLiteral("orderInvoice"));
  column->addWidget(new SideBySide(customer, invoice, 620));
  if (!o.addressInfo.isEmpty()) {
    auto* location = new AppLocationCard(o.addressInfo, QStringLiteral("نشانی و موقعیت تحویل"), false, QString());
    location->setObjectName(QStringLiteral("orderLocation"));
    column->addWidget(location);
  }
  if (o.receipt()) column->addWidget(buildReceipt());
  // An order with one share shows this card only when the share has something to tell, a shipment
  // status or a failure. With two or more shares the card always appears, to list the stores.
  const bool shareNews = std::any_of(o.shares.begin(), o.shares.end(), [](const ProductOrderShare& s) { return s.shipmentStatusLabel || s.failureReason; });
  if (o.shares.size() > 1 || shareNews) column->addWidget(buildShares());
  column->addWidget(buildItems());
  column->addWidget(buildManagement());
  // The button needs both the function and a share from it; if either is missing, no tracking is
  // offered.
  if (seams_.trackingShareId) {
    if (const std::optional<qint64> share = seams_.trackingShareId(o)) {
      auto* track = new AppButton(QStringLiteral("ردیابی پیک"), AppButtonVariant::primary, AppButtonSize::large);
      track->setObjectName(QStringLiteral("orderTrack"));
      track->setIcon(AppIcon::car);
      // The id is copied out, since `share` ends with this block while the button lives on.
      const qint64 id = *share;
      connect(track, &AppButton::pressed, this, [this, id] { leaveForTracking(id); });
      column->addWidget(track);
    }
  }
  column->addStretch(1);
  return body;
}

// Gathers the notes first, then a tile per waiting courier share, then the buttons that fit the
// order's stage. Courier orders get neither accept nor ship here: their steps run through the
// tiles.
QWidget* OrderDetailContent::buildActions() {
  const ProductOrder& o = *order_;
  const ProductOrderState state = o.displayState();
  QList<QWidget*> rows;
  if (const std::optional<QString> note = o.systemNote()) {
    auto* hint = new AppHint(*note, AppHintTone::error);
    hint->setObjectName(QStringLiteral("orderSystemNote"));
    rows << hint;
  }
  const bool miare = o.isMiare();
  if (miare && o.isBeforeShipping())
    rows << mutedText(QStringLiteral("«ارسال شد» با تحویل بسته به پیک میاره خودکار ثبت می\u200cشود."), QStringLiteral("orderMiareNote"));
  // A code of spaces only counts as missing. For a postal order this shows the hint below and
  // keeps the ship button disabled until a code is saved and the order rebuilt.
  const bool noTracking = o.trackingCode.value_or(QString()).trimmed().isEmpty();
  const bool postWithoutCode = o.isPost() && noTracking;
  if (!miare && state == ProductOrderState::processing && postWithoutCode) {
    auto* hint = new AppHint(QStringLiteral("برای ارسال پستی ابتدا کد رهگیری را ذخیره کنید."), AppHintTone::warning);
    hint->setObjectName(QStringLiteral("orderPostHint"));
    rows << hint;
  }
  QPointer<OrderDetailContent> self(this);
  for (const AwaitingShipment& a : awaiting_) {
    // Each tile gets its own copy of the share and a guarded pointer to the sheet, so a press does
    // not depend on awaiting_, which may have been replaced by then. The busy state is fixed here,
    // at construction.
    rows << new MiareShipmentTile(
        a, busyOrLoading(),
        [self, a] {
          if (self) self->miareAction(a);
        },
        false, seams_.clock);
  }
  auto* buttons = new QWidget;
  buttons->setObjectName(QStringLiteral("orderButtons"));
  auto* buttonRow = flatRow(buttons, AppSpacing::sm);
  // Only a positive answer counts. After a "not received" the stage alone decides, so the cancel
  // button can still appear if the order is not yet shipped.
  const bool answered = o.userReceived == true;
  // Registers a button for syncBusy() together with the state it should have when nothing runs. A
  // button left out of guarded_ would stay clickable during an action.
  const auto guard = [this](AppButton* b, bool enabled) {
    b->setProperty("enabledWhenFree", enabled);
    guarded_ << b;
  };
  if (!miare && !answered && state == ProductOrderState::pending) {
    auto* accept = new AppButton(QStringLiteral("پذیرش و آماده\u200cسازی"), AppButtonVariant::primary, AppButtonSize::medium);
    accept->setObjectName(QStringLiteral("orderAccept"));
    accept->setIcon(AppIcon::box);
    guard(accept, true);
    // The status id is looked up by its key at the press, so no number is fixed in the sheet.
    connect(accept, &AppButton::pressed, this, [this] { changeStatus(codeIdOf(QStringLiteral("ProductOrderStatus_Proccess"))); });
    buttonRow->addWidget(accept);
  }
  if (!miare && !answered && state == ProductOrderState::processing) {
    auto* ship = new AppButton(QStringLiteral("ثبت ارسال"), AppButtonVariant::primary, AppButtonSize::medium);
    ship->setObjectName(QStringLiteral("orderShip"));
    ship->setIcon(AppIcon::car);
    guard(ship, !postWithoutCode);
    connect(ship, &AppButton::pressed, this, [this] { changeStatus(codeIdOf(QStringLiteral("ProductOrderStatus_Send"))); });
    buttonRow->addWidget(ship);
  }
  const bool requested = o.cancelRequestDate.has_value();
  const bool single = o.shares.size() <= 1;
  // Four cases: one share without a request gives an enabled cancel button, and with a request a
  // disabled one that says so; several shares without a request give an enabled request button,
  // and with a request no button at all.
  if (o.isBeforeShipping() && !answered && (single || !requested)) {
    const QString label = requested ? QStringLiteral("درخواست لغو ثبت شده") : single ? QStringLiteral("لغو سفارش") : QStringLiteral("درخواست لغو");
    auto* cancel = new AppButton(label, AppButtonVariant::destructiveSecondary, AppButtonSize::medium);
    cancel->setObjectName(QStringLiteral("orderCancel"));
    cancel->setIcon(AppIcon::close);
    guard(cancel, !requested);
    connect(cancel, &AppButton::pressed, this, [this] { cancelOrder(); });
    buttonRow->addWidget(cancel);
  }
  buttonRow->addStretch(1);
  // The stretch counts as one item, so more than one means that at least one button was added. An
  // unused row has no parent yet to delete it, hence the deleteLater().
  if (!buttonRow->isEmpty() && buttonRow->count() > 1) rows << buttons;
  else buttons->deleteLater();
  // Stands under the buttons because none of them sets the delivered state.
  rows << mutedText(QStringLiteral("«تحویل داده شد» را خود مشتری تأیید می\u200cکند."));
  return section(AppIcon::clipboard, QStringLiteral("عملیات سفارش"), rows, QStringLiteral("orderActions"));
}

QWidget* OrderDetailContent::buildReceipt() {
  const ProductOrder& o = *order_;
  // Needs an order whose receipt() has a value; buildBody() tests that before it calls this.
  const OrderReceipt receipt = *o.receipt();
  QList<QWidget*> rows;
  const QString badgeText = o.userReceivedAuto && receipt == OrderReceipt::received ? QStringLiteral("تأیید خودکار پس از ۷ روز") : orderReceiptLabel(receipt);
  auto* badge = new StatusBadge(badgeText, orderReceiptColor(receipt));
  badge->setObjectName(QStringLiteral("orderReceiptBadge"));
  auto* badgeRow = new QWidget;
  flatRow(badgeRow, 0)->addWidget(badge, 0, Qt::AlignLeading);
  rows << badgeRow;
  const QDateTime answered = parseTehranWallClock(o.userReceivedDate.value_or(QString()));
  // A missing or unreadable date leaves the row out instead of showing an empty time.
  if (answered.isValid()) rows << infoRow(QStringLiteral("زمان پاسخ"), formatJalaliDateTime(answered));
  if (o.userReceiveNote && !o.userReceiveNote->isEmpty()) rows << infoRow(QStringLiteral("توضیح مشتری"), o.userReceiveNote);
  const QDateTime autoConfirm = parseTehranWallClock(o.autoConfirmDate.value_or(QString()));
  // The automatic confirmation time is shown only while an answer is awaited; after one it would
  // announce something that no longer applies.
  if (receipt == OrderReceipt::awaiting && autoConfirm.isValid()) rows << infoRow(QStringLiteral("تأیید خودکار در"), formatJalaliDateTime(autoConfirm));
  switch (receipt) {
    case OrderReceipt::notReceived:
      rows << new AppHint(QStringLiteral("مشتری اعلام کرده بسته را نگرفته است. با مشتری تماس بگیرید و کد رهگیری، پیک و آدرس را بررسی کنید؛ اگر مشکل حل شد خود مشتری «تحویل گرفتم» را می\u200cزند. برای لغو/بازپرداخت از درخواست لغو یا پشتیبانی استفاده کنید."),
                          AppHintTone::error);
      break;
    case OrderReceipt::received: rows << new AppHint(QStringLiteral("سفارش نهایی شده است."), AppHintTone::success); break;
    case OrderReceipt::awaiting:
      rows << new AppHint(QStringLiteral("سفارش با پاسخ «تحویل گرفتم» مشتری یا تأیید خودکار ۷ روز پس از ارسال نهایی می\u200cشود."), AppHintTone::info);
      break;
  }
  // Offered only when the customer says the parcel did not arrive and the number can be dialled,
  // so the button does not lead nowhere.
  if (receipt == OrderReceipt::notReceived && reserveDialUrl(o.customerMobile.value_or(QString()))) {
    auto* call = new AppButton(QStringLiteral("تماس با مشتری"), AppButtonVariant::secondary, AppButtonSize::small);
    call->setObjectName(QStringLiteral("orderCallCustomer"));
    call->setIcon(AppIcon::phone);
    connect(call, &AppButton::pressed, this, &OrderDetailContent::callCustomer);
    auto* callRow = new QWidget;
    flatRow(callRow, 0)->addWidget(call, 0, Qt::AlignLeading);
    rows << callRow;
  }
  return section(AppIcon::box, QStringLiteral("دریافت مشتری"), rows, QStringLiteral("orderReceipt"));
}

QWidget* OrderDetailContent::buildShares() {
  const QList<ProductOrderShare>& shares = order_->shares;
  // One share is titled as a shipment status; from two on the title names the number of stores,
  // for example "(۲ فروشگاه)".
  const QString title = shares.size() < 2 ? QStringLiteral("وضعیت مرسوله")
                                           : QStringLiteral("بسته\u200cهای این سفارش (") + persianCount(shares.size()) + QStringLiteral(" فروشگاه)");
  QList<QWidget*> rows;
  for (const ProductOrderShare& share : shares) {
    // A failure reason turns the border to the danger colour, so the troubled parcel stands out
    // among several.
    const bool failed = share.failureReason.has_value();
    auto* box = new TintedFrame(TintedFrameStyle{.fill = AppColors::surfaceAlt,
                                                 .fillOpacity = 1,
                                                 .border = failed ? AppColors::danger : AppColors::border,
                                                 .borderOpacity = failed ? 0.45 : 1,
                                                 .radius = 10});
    box->setObjectName(QStringLiteral("orderShare"));
    auto* col = sheetColumn(box, AppSpacing::xs);
    col->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    // A share without a store name is called by its number: id 7 gives "فروشگاه ۷".
    col->addWidget(new AppText(share.storeName.value_or(QStringLiteral("فروشگاه ") + persianCount(share.storeId)),
                               AppTextStyles::size13.c(AppColors::textPrimary), 1));
    if (share.deliveryTypeName)
      col->addWidget(infoRow(QStringLiteral("روش ارسال"), (share.isExpress ? QStringLiteral("⚡ اکسپرس · ") : QString()) + *share.deliveryTypeName));
    if (share.shipmentStatusLabel) col->addWidget(infoRow(QStringLiteral("وضعیت مرسوله"), share.shipmentStatusLabel));
    // A slot needs a start; the end is optional. The start has date and time, the end only its
    // time, joined by "تا", so an end alone is not shown.
    if (share.slotStartUtc.isValid()) {
      QString slot = formatTehranDateTime(share.slotStartUtc);
      if (share.slotEndUtc.isValid()) slot += QStringLiteral(" تا ") + formatTehranTime(share.slotEndUtc);
      col->addWidget(infoRow(QStringLiteral("بازه\u200cی ارسال"), slot));
    }
    if (share.trackingCode) col->addWidget(infoRow(QStringLiteral("کد رهگیری"), share.trackingCode));
    if (share.failureReason) col->addWidget(infoRow(QStringLiteral("علت مشکل"), share.failureReason));
    rows << box;
  }
  return section(AppIcon::box, title, rows, QStringLiteral("orderShares"));
}

// Makes a card per item. Items can be reduced only before shipping; afterwards the same cards are
// shown without the adjust button.
QWidget* OrderDetailContent::buildItems() {
  const ProductOrder& o = *order_;
  const bool adjustable = o.isBeforeShipping();
  QList<QWidget*> rows;
  for (const ProductOrderItem& item : o.items) {
    auto* card = new TintedFrame(TintedFrameStyle{.fill = AppColors::brand, .fillOpacity = 0.04, .border = AppColors::border, .borderOpacity = 1, .radius = 12});
    card->setObjectName(QStringLiteral("orderItem"));
    card->setProperty("itemId", item.id);
    auto* col = sheetColumn(card, AppSpacing::sm);
    col->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    auto* top = new QWidget;
    auto* topRow = flatRow(top, AppSpacing::md);
    topRow->addWidget(new ReserveNetworkImage(item.imageUrl, 64, ReserveImageFallback{.icon = AppIcon::box, .iconShare = 0.45}), 0, Qt::AlignTop);
    auto* text = new QWidget;
    auto* textCol = sheetColumn(text, AppSpacing::xs);
    textCol->addWidget(new AppText(item.name, AppTextStyles::size13.c(AppColors::textPrimary), 2));
    auto* chips = new AppFlow(AppSpacing::xs);
    if (item.variety && !item.variety->isEmpty()) chips->add(new AppInfoChip(AppIcon::settings, *item.variety, AppIconBox::tintFor(AppIcon::settings)));
    if (item.code && !item.code->isEmpty()) chips->add(new AppInfoChip(AppIcon::tag, QStringLiteral("کد ") + *item.code, AppIconBox::tintFor(AppIcon::tag)));
    if (item.brandName && !item.brandName->isEmpty()) chips->add(new AppInfoChip(AppIcon::store, *item.brandName, AppIconBox::tintFor(AppIcon::store)));
    if (item.categoryName && !item.categoryName->isEmpty())
      chips->add(new AppInfoChip(AppIcon::dashboard, *item.categoryName, AppIconBox::tintFor(AppIcon::dashboard)));
    // Deletion is tested first, so an item that was edited and later deleted carries one chip, the
    // deleted one.
    if (item.deleted) {
      auto* chip = new AppInfoChip(AppIcon::trash, QStringLiteral("حذف\u200cشده"), AppColors::danger);
      chip->setObjectName(QStringLiteral("orderItemDeleted"));
      chips->add(chip);
    } else if (item.edited) {
      auto* chip = new AppInfoChip(AppIcon::edit, QStringLiteral("اصلاح\u200cشده"), AppColors::warning);
      chip->setObjectName(QStringLiteral("orderItemEdited"));
      chips->add(chip);
    }
    textCol->addWidget(chips);
    topRow->addWidget(text, 1);
    // Deleted items and those with a count of 0 have nothing left to take away, so they get no
    // adjuster. Those made here go to adjusters_, so that syncBusy() can hide them during an
    // action.
    if (adjustable && !item.deleted && item.count > 0) {
      auto* adjust = new AppIconButton(AppIcon::minusCircle, QStringLiteral("کاهش یا حذف"), AppIconButtonStyle{.color = AppColors::danger});
      adjust->setObjectName(QStringLiteral("orderItemAdjust"));
      connect(adjust, &AppIconButton::pressed, this, [this, item] { adjustItem(item); });
      adjusters_ << adjust;
      topRow->addWidget(adjust, 0, Qt::AlignTop);
    }
    col->addWidget(top);
    auto* amounts = new QWidget;
    auto* amountRow = flatRow(amounts, AppSpacing::sm);
    const QString count = persianCount(item.count) + (item.unitName ? QLatin1Char(' ') + *item.unitName : QString());
    amountRow->addWidget(new AppMoneyTile(QStringLiteral("تعداد"), count, AppColors::info));
    amountRow->addWidget(new AppMoneyTile(QStringLiteral("قیمت واحد"), toman(item.price), AppColors::info));
    amountRow->addWidget(new AppMoneyTile(QStringLiteral("جمع قلم"), toman(item.totalPrice), AppColors::success));
    col->addWidget(amounts);
    rows << card;
  }
  // Without this line an order that came without its items would show an empty card.
  if (o.items.isEmpty()) rows << mutedText(QStringLiteral("اطلاعات اقلام این سفارش در پاسخ سرور موجود نیست."), QStringLiteral("orderNoItems"));
  return section(AppIcon::box, QStringLiteral("اقلام سفارش (") + persianCount(o.items.size()) + QLatin1Char(')'), rows, QStringLiteral("orderItems"));
}

QWidget* OrderDetailContent::buildManagement() {
  const ProductOrder& o = *order_;
  QList<QWidget*> rows;
  if (o.userDescription && !o.userDescription->isEmpty()) {
    auto* note = new TintedFrame(TintedFrameStyle{.fill = AppColors::info, .fillOpacity = 0.08, .border = AppColors::info, .borderOpacity = 0.2, .radius = 10});
    note->setObjectName(QStringLiteral("orderCustomerNote"));
    auto* col = sheetColumn(note, 0);
    col->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    col->addWidget(mutedText(QStringLiteral("توضیح مشتری: ") + *o.userDescription));
    rows << note;
  }
  // Makes one editable box: title, help, text field and save button. The new field is stored
  // through `into`, which is how trackingText() and noteText() come to read the live text. `name`
  // also names the parts: "orderNote" gives "orderNoteField" and "orderNoteSave".
  const auto field = [this](const QString& title, const QString& help, AppIcon icon, const QString& hint, const QString& button, AppIcon buttonIcon,
                            bool multiLine, const QString& text, AppTextField** into, std::function<void()> save, const QString& name) {
    auto* box = new TintedFrame(TintedFrameStyle{.fill = AppColors::surfaceAlt, .fillOpacity = 1, .border = AppColors::border, .borderOpacity = 1, .radius = 12});
    box->setObjectName(name);
    auto* col = sheetColumn(box, AppSpacing::sm);
    col->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    auto* head = new QWidget;
    auto* headRow = flatRow(head, AppSpacing::sm);
    headRow->addWidget(new AppIconBox(icon, 32));
    headRow->addWidget(new AppText(title, AppTextStyles::size13.c(AppColors::textPrimary), 1), 1);
    col->addWidget(head);
    col->addWidget(mutedText(help));
    AppTextFieldArgs args;
    args.hint = hint;
    args.maxLines = multiLine ? 8 : 1;
    args.keyboardType = multiLine ? AppKeyboardType::multiline : AppKeyboardType::text;
    auto* edit = new AppTextField(args);
    edit->setObjectName(name + QStringLiteral("Field"));
    // Filled from the saved text, so whatever was copied out before the rebuild comes back into
    // the new field.
    edit->setText(text);
    *into = edit;
    col->addWidget(edit);
    auto* save_ = new AppButton(button, AppButtonVariant::tertiary, AppButtonSize::medium);
    save_->setObjectName(name + QStringLiteral("Save"));
    save_->setIcon(buttonIcon);
    // The same registration as in buildActions(): the save button is blocked during an action and
    // free again afterwards.
    save_->setProperty("enabledWhenFree", true);
    guarded_ << save_;
    connect(save_, &AppButton::pressed, this, std::move(save));
    col->addWidget(save_, 0, Qt::AlignLeading);
    return box;
  };
  QWidget* note = field(QStringLiteral("یادداشت فروشنده"), QStringLiteral("این یادداشت فقط برای مدیریت داخلی فروشگاه نمایش داده می\u200cشود."), AppIcon::notePad,
                        QStringLiteral("توضیحات لازم درباره آماده\u200cسازی یا ارسال سفارش"), QStringLiteral("ذخیره یادداشت"), AppIcon::check, true, noteText_,
                        &noteField_, [this] { saveNote(); }, QStringLiteral("orderNote"));
  // Courier orders have no tracking box, so trackingField_ stays null for them and the note takes
  // the whole width.
  if (!o.isMiare()) {
    QWidget* tracking = field(QStringLiteral("اطلاعات ارسال"), QStringLiteral("کد رهگیری مرسوله را پس از تحویل به شرکت حمل ثبت کنید."), AppIcon::car,
                              QStringLiteral("مثلاً ۱۲۳۴۵۶۷۸۹۰"), QStringLiteral("ذخیره کد رهگیری"), AppIcon::check, false, trackingText_, &trackingField_,
                              [this] { saveTracking(); }, QStringLiteral("orderTracking"));
    rows << new SideBySide(tracking, note, 580);
  } else {
    rows << note;
  }
  return section(AppIcon::car, QStringLiteral("مدیریت و پیگیری"), rows, QStringLiteral("orderManagement"));
}

// Resolves to true when something was changed in the sheet, which tells the caller to read its
// list again. A missing order or context, and a close without a result, give false. The builder
// holds its own shared pointer to the order and a copy of the seams.
QCoro::Task<bool> showOrderDetailSheet(QWidget* context, ProductOrderPtr order, OrdersCubit* cubit, OrderDetailSeams seams) {
  if (!order || !context) co_return false;
  std::function<QWidget*()> builder = [order, cubit, seams]() -> QWidget* { return new OrderDetailContent(order, cubit, seams); };
  const OverlayResult result = co_await showReserveWorkspace(context, std::move(builder));
  co_return result && result->toBool();
}

// --- The adjustment dialog -------------------------------------------------------------------

AdjustItemDialog::AdjustItemDialog(ProductOrderItem item, std::function<QCoro::Task<bool>(qint64, QString)> submit, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), submit_(std::move(submit)), count_(std::max<qint64>(0, item_.count - 1)) {
  // The count starts one below the present amount, since the dialog only reduces: 3 starts at 2,
  // and 1 starts at 0, which means removal. The lower bound of 0 also covers an item whose count
  // is already 0.
  setObjectName(QStringLiteral("orderAdjustDialog"));
  auto* frame = new AppDialogFrame(QStringLiteral("کاهش یا حذف کالا"));
  sheetColumn(this, 0)->addWidget(frame);
  auto* body = new QWidget;
  auto* col = sheetColumn(body, AppSpacing::md);
  col->addWidget(new AppText(item_.name, AppTextStyles::size13.c(AppColors::textPrimary), 2));
  auto* counter = new QWidget;
  auto* counterRow = flatRow(counter, AppSpacing::sm);
  countLabel_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::textPrimary), 1);
  countLabel_->setObjectName(QStringLiteral("orderAdjustCount"));
  counterRow->addWidget(countLabel_, 1);
  minus_ = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::small);
  minus_->setObjectName(QStringLiteral("orderAdjustMinus"));
  minus_->setIcon(AppIcon::minus);
  // The button has an icon and no text, so the accessible name is what a screen reader can say.
  minus_->setAccessibleName(QStringLiteral("یکی کمتر"));
  connect(minus_, &AppButton::pressed, this, &AdjustItemDialog::lower);
  plus_ = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::small);
  plus_->setObjectName(QStringLiteral("orderAdjustPlus"));
  plus_->setIcon(AppIcon::plus);
  plus_->setAccessibleName(QStringLiteral("یکی بیشتر"));
  connect(plus_, &AppButton::pressed, this, &AdjustItemDialog::raise);
  counterRow->addWidget(minus_);
  counterRow->addWidget(plus_);
  col->addWidget(counter);
  AppTextFieldArgs args;
  args.hint = QStringLiteral("علت (مثلاً موجودی فروشگاه کافی نیست)");
  args.maxLines = 4;
  args.keyboardType = AppKeyboardType::multiline;
  reason_ = new AppTextField(args);
  reason_->setObjectName(QStringLiteral("orderAdjustReason"));
  col->addWidget(reason_);
  col->addWidget(mutedText(QStringLiteral("مبلغ کم\u200cشده با تخفیف متناسب به کیف پول مشتری برمی\u200cگردد.")));
  frame->setBody(body);
  auto* back = appTextButton(QStringLiteral("انصراف"));
  back->setObjectName(QStringLiteral("orderAdjustBack"));
  // Leaves without a result and without a call to `submit_`, so the item stays as it is.
  connect(back, &AppButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  frame->addAction(back);
  confirm_ = new AppButton(QStringLiteral("ثبت اصلاح"), AppButtonVariant::destructive, AppButtonSize::medium);
  confirm_->setObjectName(QStringLiteral("orderAdjustSubmit"));
  connect(confirm_, &AppButton::pressed, this, [this] { confirm(); });
  frame->addAction(confirm_);
  // The label was made empty and the buttons have no state yet; this first call sets them from
  // count_.
  sync();
}

QString AdjustItemDialog::countText() const {
  return count_ == 0 ? QStringLiteral("حذف کامل این قلم") : QStringLiteral("تعداد جدید: ") + persianCount(count_);
}

// Brings the widgets in line with count_ and sending_, and must follow each change of either. The
// count runs from 0 to one below the present amount: for an item of 3 the dialog opens at 2 with
// plus disabled, and at 0 minus is disabled and the label turns to the danger colour.
void AdjustItemDialog::sync() {
  countLabel_->setText(countText());
  countLabel_->setTextStyle(AppTextStyles::size14.c(count_ == 0 ? AppColors::danger : AppColors::textPrimary));
  minus_->setEnabled(!sending_ && count_ >= 1);
  plus_->setEnabled(!sending_ && count_ < item_.count - 1);
  confirm_->setLoading(sending_);
}

void AdjustItemDialog::lower() {
  // The limits are tested here as well as on the buttons, so a press that arrives late cannot push
  // the count below 0.
  if (count_ < 1) return;
  --count_;
  sync();
}

void AdjustItemDialog::raise() {
  // The present amount itself is out of reach, because submitting it would change nothing.
  if (count_ >= item_.count - 1) return;
  ++count_;
  sync();
}

// Sends the choice and closes only on success. An empty reason, or one of spaces, is marked at the
// field and nothing is sent; a second press while sending is ignored.
QCoro::Task<void> AdjustItemDialog::confirm() {
  const QString reason = reason_->text().trimmed();
  if (reason.isEmpty() || sending_ || !submit_) {
    if (reason.isEmpty()) reason_->setErrorText(QStringLiteral("علت اصلاح را بنویسید."));
    co_return;
  }
  QPointer<AdjustItemDialog> self(this);
  reason_->setErrorText(QString());
  sending_ = true;
  sync();
  // A copy in this coroutine's frame keeps the callable and its captures alive during the request,
  // even if the dialog is destroyed meanwhile.
  const std::function<QCoro::Task<bool>(qint64, QString)> submit = submit_;
  // Fixed before the wait, so the count that was sent is also the one returned on closing.
  const qint64 count = count_;
  const bool done = co_await submit(count, reason);
  if (!self) co_return;
  // After a refusal the dialog stays open with count and reason as they were, ready to be sent
  // again.
  sending_ = false;
  sync();
  if (done) OverlayHost::close(this, QVariant(QVariantList{count, reason}));
}

}  // namespace brivel
