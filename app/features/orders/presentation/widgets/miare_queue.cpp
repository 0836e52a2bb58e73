/*
 * Shows the shares that wait for the seller as a live list of tiles and carries out the action
 * behind each tile's button. Timer, resume, notification and inbox signals all lead to load(),
 * which fetches the list, sorts it and calls rebuild() to match the tiles to it. A press goes
 * through actOn() to act(), which asks in a dialog, sends the request, reports the result and
 * loads again. generation_ drops replies that were overtaken, acting_ allows one request at a
 * time, and stale_ blocks actions after a failed load until one succeeds.
 */
#include "app/features/orders/presentation/widgets/miare_queue.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_text_styles.h"
#include "app/core/notifications/brivel_notification_service.h"
#include "app/core/notifications/domain/brivel_inbox_notification.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_section.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/features/orders/presentation/cubit/orders_cubit.h"
#include "app/features/orders/presentation/widgets/miare_handover.h"

namespace brivel {

namespace {

const QString kNotReady = QStringLiteral("هنوز آماده نیست");
const QString kComeNow = QStringLiteral("آماده است، پیک بیاید");

QDateTime nowOf(const Clock* clock) { return (clock ? clock->now() : QDateTime::currentDateTimeUtc()).toUTC(); }

QString arrival(const QDateTime& plannedPickupUtc) {
  if (!plannedPickupUtc.isValid()) return {};
  // The leading space lets the sentence be appended to a finished one; without a valid time the
  // caller's text just ends there.
  return QStringLiteral(" پیک حدود ") + formatTehranTime(plannedPickupUtc) + QStringLiteral(" می‌رسد.");
}

// The dialogs' body: the question and, in amber, the reminder about "تحویل گرفتم".
class ReadyDialog : public QWidget {
 public:
  ReadyDialog(const QString& title, const QString& text, const QString& confirmLabel) {
    setObjectName(QStringLiteral("miareDialog"));
    auto* frame = new AppDialogFrame(title);
    auto* body = new QWidget;
    auto* column = flatColumn(body, AppSpacing::sm);
    auto* main = new AppText(text, AppTextStyles::size12.c(AppColors::textSecondary), 0);
    main->setObjectName(QStringLiteral("miareDialogText"));
    column->addWidget(main);
    auto* note = new AppText(kMiarePressReceived, AppTextStyles::size12.c(AppColors::warning), 0);
    note->setObjectName(QStringLiteral("miareDialogNote"));
    column->addWidget(note);
    frame->setBody(body);
    auto* cancel = appTextButton(kNotReady);
    cancel->setObjectName(QStringLiteral("miareDialogCancel"));
    auto* accept = new AppButton(confirmLabel, AppButtonVariant::primary);
    accept->setObjectName(QStringLiteral("miareDialogConfirm"));
    frame->addAction(cancel);
    frame->addAction(accept);
    flatColumn(this, 0)->addWidget(frame);
    // The value given to close() is what askThrough() receives from showDialog(), so the two
    // buttons differ only in this flag.
    connect(cancel, &AppButton::pressed, this, [this] { OverlayHost::close(this, false); });
    connect(accept, &AppButton::pressed, this, [this] { OverlayHost::close(this, true); });
  }
};

QCoro::Task<bool> askThrough(OverlayHost* host, QWidget* dialog) {
  const OverlayResult chosen = co_await host->showDialog(dialog);
  // A dialog closed without a value counts as a no.
  co_return chosen.has_value() && chosen->toBool();
}

// A plain function rather than a coroutine: the strings are read while the dialog is built, before
// anything suspends, so callers may pass temporaries and locals by reference. Only the two
// pointers go on into askThrough(). Without a context or a host nothing is created and the answer
// is false.
QCoro::Task<bool> ask(QWidget* context, const QString& title, const QString& text, const QString& confirmLabel) {
  OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
  if (!host) return []() -> QCoro::Task<bool> { co_return false; }();
  return askThrough(host, new ReadyDialog(title, text, confirmLabel));
}

QString badgeText(const AwaitingShipment& s) {
  // Express wins over the confirmation state, so an express share that still awaits confirmation
  // is labelled as express.
  if (s.isExpress) return QStringLiteral("اکسپرس");
  return s.awaitsConfirmation() ? QStringLiteral("منتظر تأیید") : QStringLiteral("در حال آماده‌سازی");
}

}  // namespace

// Red means that fewer than 5 whole minutes are left for an express share, or fewer than 15 for
// another one, or that the deadline has passed. An express share with 5 min 30 s left counts 5 and
// stays amber; with 4 min 59 s it counts 4 and turns red. A share without a deadline keeps its
// calm colour.
MiareTone miareTileTone(const AwaitingShipment& s, const QDateTime& nowUtc) {
  const QDateTime deadline = s.deadline();
  const MiareTone calm = s.isExpress ? MiareTone::amber : MiareTone::blue;
  if (!deadline.isValid()) return calm;
  const qint64 wholeMinutes = nowUtc.msecsTo(deadline) / 60000;  // truncated toward zero
  const bool expired = nowUtc.msecsTo(deadline) < 0;
  if (!expired && wholeMinutes >= (s.isExpress ? 5 : 15)) return calm;
  return MiareTone::red;
}

AdaptiveColor miareToneColor(MiareTone tone) {
  switch (tone) {
    case MiareTone::blue: return AppColors::info;
    case MiareTone::amber: return AppColors::warning;
    case MiareTone::red: break;
  }
  return AppColors::danger;
}

// Minutes are cut, not rounded: 59 min 59 s reads as 59 minutes, 125 minutes as 2 hours and 5
// minutes, and anything under a minute as 0 minutes. Only a negative value reads as passed, which
// is the same test the tile uses for expiry.
QString miareRemaining(std::chrono::milliseconds remaining) {
  if (remaining.count() < 0) return QStringLiteral("مهلت گذشته");
  const qint64 minutes = remaining.count() / 60000;
  if (minutes < 60) return toPersianDigits(QString::number(minutes)) + QStringLiteral(" دقیقه مانده");
  return toPersianDigits(QString::number(minutes / 60)) + QStringLiteral(" ساعت و ") + toPersianDigits(QString::number(minutes % 60)) +
         QStringLiteral(" دقیقه مانده");
}

// Express shares come first, then those with a deadline before those without, then the earlier
// deadline. Two shares of the same kind without deadlines compare as equal, and the stable sort
// leaves them in the order in which they were loaded, so tiles do not swap places between
// refreshes.
void sortMiareQueue(QList<AwaitingShipment>& shipments) {
  std::stable_sort(shipments.begin(), shipments.end(), [](const AwaitingShipment& a, const AwaitingShipment& b) {
    if (a.isExpress != b.isExpress) return a.isExpress;
    const QDateTime da = a.deadline();
    const QDateTime db = b.deadline();
    if (da.isValid() != db.isValid()) return da.isValid();
    return da.isValid() && da < db;
  });
}

// Either the type or the route is enough, so an item that lacks one can still match by the other.
// The type names are searched as substrings, while the number must match exactly. A false match
// costs only one extra load.
bool isShipmentInboxItem(const BrivelInboxNotification& item) {
  const QString type = item.type().value_or(QString());
  const QString route = item.route().value_or(QString());
  return type == QLatin1String("121") || type.contains(QLatin1String("PushShipmentExpressAwaitingSeller")) ||
         type.contains(QLatin1String("PushShipmentSellerReminder")) || type.contains(QLatin1String("PushShipmentCourierCanceled")) ||
         route.startsWith(QLatin1String("/sellerProfile/orders")) || route.startsWith(QLatin1String("/orders")) ||
         route.startsWith(QLatin1String("/order/"));
}

QCoro::Task<bool> confirmMiareOrder(QWidget* context, QDateTime plannedPickupUtc) {
  const QString text = QStringLiteral("تأیید سفارش شما به منزله‌ی درخواست پیک میاره است. فقط وقتی تأیید کنید که کالا آماده‌ی تحویل به پیک است.") +
                       arrival(plannedPickupUtc);
  return ask(context, QStringLiteral("تأیید سفارش و درخواست پیک"), text, QStringLiteral("تأیید و درخواست پیک"));
}

QCoro::Task<bool> confirmMiareReady(QWidget* context) {
  return ask(context, QStringLiteral("درخواست پیک میاره"),
             QStringLiteral("فقط وقتی تأیید کنید که بسته واقعاً آماده است و فرد تحویل‌دهنده در فروشگاه حاضر است؛ پیک بلافاصله درخواست می‌شود."), kComeNow);
}

QCoro::Task<bool> confirmExpressReady(QWidget* context, QDateTime plannedPickupUtc) {
  const QString text = QStringLiteral("کالا بسته‌بندی شده و آماده‌ی تحویل به پیک است؟") + arrival(plannedPickupUtc);
  return ask(context, QStringLiteral("درخواست پیک اکسپرس"), text, kComeNow);
}

// The confirmation state is tested before express, in the same order as in runMiareAction(), so
// that the question asked belongs to the request that is sent. An express share awaiting
// confirmation therefore gets the order question, not the express one.
QCoro::Task<bool> confirmMiareAction(QWidget* context, AwaitingShipment s) {
  if (s.awaitsConfirmation()) return confirmMiareOrder(context, s.plannedPickupUtc);
  if (s.isExpress) return confirmExpressReady(context, s.plannedPickupUtc);
  return confirmMiareReady(context);
}

// Sends the request that fits the share's state and folds both kinds of answer into one outcome.
// message is filled in even when the request failed, so the caller must look at error first.
QCoro::Task<MiareActionOutcome> runMiareAction(OrdersCubit* cubit, AwaitingShipment s) {
  MiareActionOutcome outcome;
  if (s.awaitsConfirmation()) {
    outcome.error = co_await cubit->confirmShipment(s.productOrderStoreId);
    outcome.message = QStringLiteral("سفارش تأیید شد و پیک میاره درخواست شد.");
  } else {
    const std::pair<std::optional<QString>, std::optional<QString>> answer = co_await cubit->readyShipment(s.productOrderStoreId);
    outcome.error = answer.first;
    outcome.message = answer.second.value_or(QString());
  }
  // Covers a ready answer that came with no text or an empty one.
  if (outcome.message.isEmpty()) outcome.message = QStringLiteral("پیک میاره درخواست شد.");
  // This one refusal is marked so that act() shows no toast for it; the load that follows still
  // updates the list.
  outcome.suppressed = outcome.error && outcome.error->contains(ProductOrderRepository::kNotPreparing);
  co_return outcome;
}

// Builds only the fixed skeleton with empty texts and leaves all content to refresh(), so a new
// tile and a reused one are filled by the same code. The action is connected once and is not
// replaced later, so it must not depend on the shipment's data at the time of creation.
MiareShipmentTile::MiareShipmentTile(AwaitingShipment shipment, bool busy, std::function<void()> action, bool disabled, const Clock* clock,
                                     QWidget* parent)
    : QWidget(parent), clock_(clock) {
  setObjectName(QStringLiteral("miareTile_%1").arg(shipment.productOrderStoreId));
  frame_ = new TintedFrame(TintedFrameStyle{AppColors::info, 0.08, AppColors::info, 0.45, AppRadius::md});
  flatColumn(this, 0)->addWidget(frame_);
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, frame_);
  row_ = row;
  row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  row->setSpacing(AppSpacing::md);
  auto* info = new QWidget;
  column_ = flatColumn(info, AppSpacing::xxs);
  auto* header = new QWidget;
  auto* headerRow = flatRow(header, AppSpacing::sm);
  title_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 1);
  title_->setObjectName(QStringLiteral("miareTileTitle"));
  headerRow->addWidget(title_, 1);
  badge_ = new StatusBadge(QString(), AppColors::info);
  badge_->setObjectName(QStringLiteral("miareTileBadge"));
  headerRow->addWidget(badge_, 0, Qt::AlignTop);
  column_->addWidget(header);
  row->addWidget(info, 1);
  button_ = new AppButton(QString(), AppButtonVariant::primary, AppButtonSize::small);
  button_->setObjectName(QStringLiteral("miareTileAction"));
  if (action) connect(button_, &AppButton::pressed, this, std::move(action));
  row->addWidget(button_, 0, Qt::AlignVCenter);
  refresh(std::move(shipment), busy, disabled);
}

void MiareShipmentTile::setLine(Line which, const QString& text, AdaptiveColor color) {
  // A reference into the array, so the label created below is stored for the next call.
  AppText*& line = lines_[size_t(which)];
  if (!line) {
    if (text.isEmpty()) return;
    // Indexed by the Line value, so the names must stay in the order of the enum.
    static const char* const names[] = {"miareTileDeadline", "miareTileSlot", "miareTilePickup", "miareTileExpired"};
    line = new AppText(text, AppTextStyles::size11.c(color), 0);
    line->setObjectName(QLatin1String(names[which]));
    // Under the header, in the lines' order whichever came first.
    int at = 1;
    // Hidden lines count too, because they stay in the layout. If the deadline and pickup lines
    // exist and the slot line comes now, one earlier line is found and the slot goes to index 2,
    // between them.
    for (int i = 0; i < which; ++i) at += lines_[size_t(i)] ? 1 : 0;
    column_->insertWidget(at, line);
    lineColors_[size_t(which)] = color;
    return;
  }
  if (!text.isEmpty()) {
    line->setText(text);
    if (lineColors_[size_t(which)] != color) {
      line->setTextStyle(AppTextStyles::size11.c(color));
      lineColors_[size_t(which)] = color;
    }
  }
  // An emptied line is hidden and keeps its old text, ready to be reused.
  line->setVisible(!text.isEmpty());
}

// Brings the whole tile up to date with the shipment. The remaining minutes are worked out here
// and nowhere else, so they move on only when the queue refreshes the tile again.
void MiareShipmentTile::refresh(AwaitingShipment shipment, bool busy, bool disabled) {
  shipment_ = std::move(shipment);
  const AwaitingShipment& s = shipment_;
  // Read once, so that the colour, the remaining time and the expiry all speak of the same moment.
  const QDateTime now = nowOf(clock_);
  const MiareTone tone = miareTileTone(s, now);
  const AdaptiveColor color = miareToneColor(tone);
  if (tone != tone_ || !confirming_) frame_->setFrameStyle(TintedFrameStyle{color, 0.08, color, 0.45, AppRadius::md});
  tone_ = tone;
  const QDateTime deadline = s.deadline();
  const bool expired = deadline.isValid() && now.msecsTo(deadline) < 0;

  // Without an order code the share's own id stands in, under a different label.
  const QString code = s.orderCode && !s.orderCode->isEmpty() ? QStringLiteral("سفارش #") + *s.orderCode
                                                              : QStringLiteral("سهم سفارش #") + toPersianDigits(QString::number(s.productOrderStoreId));
  title_->setText((s.isExpress ? QStringLiteral("⚡ ") : QString()) + code);
  badge_->setLabel(badgeText(s));
  badge_->setColor(color);
  QString deadlineText;
  if (deadline.isValid()) {
    const QString what = s.awaitsConfirmation() ? QStringLiteral("مهلت تأیید و درخواست پیک") : QStringLiteral("مهلت آماده تحویل");
    const std::chrono::milliseconds left(now.msecsTo(deadline));
    deadlineText = what + QStringLiteral(": ") + formatTehranDeadline(deadline, now) + QStringLiteral(" (") + miareRemaining(left) + QStringLiteral(")");
  }
  setLine(Line::deadline, deadlineText, color);
  QString slotText;
  // An express share with a known end shows only the latest delivery time. Otherwise the line
  // needs a slot start, and the end is added when there is one; an ordinary share with only an end
  // shows no slot line.
  if (s.isExpress && s.slotEndUtc.isValid()) {
    slotText = QStringLiteral("تحویل به مشتری تا ") + formatTehranTime(s.slotEndUtc);
  } else if (s.slotStartUtc.isValid()) {
    slotText = QStringLiteral("بازه‌ی ارسال: ") + formatTehranDateTime(s.slotStartUtc);
    if (s.slotEndUtc.isValid()) slotText += QStringLiteral(" تا ") + formatTehranTime(s.slotEndUtc);
  }
  setLine(Line::slot, slotText, AppColors::textMuted);
  QString pickupText;
  if (s.plannedPickupUtc.isValid()) {
    pickupText = s.isExpress ? QStringLiteral("اگر همین الان بزنید، پیک حدود ") + formatTehranTime(s.plannedPickupUtc) + QStringLiteral(" می‌رسد")
                             : QStringLiteral("زمان برنامه‌ریزی‌شده‌ی رسیدن پیک: ") + formatTehranDateTime(s.plannedPickupUtc);
  }
  setLine(Line::pickup, pickupText, AppColors::textMuted);
  setLine(Line::expired, expired ? QStringLiteral("مهلت تمام شد") : QString(), AppColors::danger);

  const bool confirming = s.awaitsConfirmation();
  // Label and icon depend on this state alone, so they are left untouched while it stays the same.
  if (confirming_ != confirming) {
    button_->setLabel(confirming ? QStringLiteral("تأیید سفارش و درخواست پیک") : QStringLiteral("آماده تحویل به پیک"));
    button_->setIcon(confirming ? AppIcon::check : AppIcon::car);
    confirming_ = confirming;
  }
  button_->setLoading(busy);
  // Past the deadline the button stays off, whatever the queue's state.
  button_->setEnabled(!busy && !disabled && !expired);
}

void MiareShipmentTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // On a narrow window the button goes under the lines rather than squeezing them.
  const bool narrow = width() < kNarrowWidth;
  row_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // In the vertical layout a leading alignment keeps the button at its own width instead of
  // stretching it across the tile.
  row_->setAlignment(button_, narrow ? Qt::AlignLeading : Qt::AlignVCenter);
}

// Connects every source of change to load(), taking the application's own service wherever a seam
// is null. The connections use the section as their context and so end with it. rebuild() runs
// before the first load to hide the section until there is something to show.
MiareQueueSection::MiareQueueSection(OrdersCubit* cubit, std::function<void()> onChanged, QMargins insets, MiareQueueSeams seams, QWidget* parent)
    : QWidget(parent), cubit_(cubit), onChanged_(std::move(onChanged)), insets_(insets), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("miareQueue"));
  auto* column = flatColumn(this, 0);
  column->setContentsMargins(insets_);
  timer_ = (seams_.timers ? *seams_.timers : TimerSource::system()).createTimer(this);
  connect(timer_, &Timer::timeout, this, [this] { load(); });
  timer_->startRepeating(kRefresh);
  AppLifecycle& lifecycle = seams_.lifecycle ? *seams_.lifecycle : AppLifecycle::instance();
  connect(&lifecycle, &AppLifecycle::resumed, this, [this] { load(); });
  BrivelNotificationService& service = seams_.notifications ? *seams_.notifications : BrivelNotificationService::instance();
  connect(&service, &BrivelNotificationService::shipmentUpdates, this, [this] { load(); });
  NotificationInboxViewModel& inbox = seams_.inbox ? *seams_.inbox : NotificationInboxViewModel::instance();
  connect(&inbox, &NotificationInboxViewModel::newItems, this, [this](const BrivelInboxNotification& item) {
    if (isShipmentInboxItem(item)) load();
  });
  rebuild();
  load();
}

// Walks shipments_ rather than the hash, whose order is arbitrary, so the tiles come back in the
// order of the queue.
QList<MiareShipmentTile*> MiareQueueSection::tiles() const {
  QList<MiareShipmentTile*> shown;
  for (const AwaitingShipment& s : shipments_)
    if (MiareShipmentTile* tile = tiles_.value(s.productOrderStoreId)) shown << tile;
  return shown;
}

// Several loads may overlap, and only the latest may change the section. If loads 5 and 6 are both
// out, the reply to 5 is dropped whether it arrives first or last, and 6 does the rebuild.
QCoro::Task<void> MiareQueueSection::load() {
  const quint64 generation = ++generation_;
  QPointer<MiareQueueSection> self(this);
  QPointer<OrdersCubit> cubit = cubit_;
  if (!cubit) co_return;
  std::optional<QList<AwaitingShipment>> list;
  try {
    // Any exception leaves list empty, which is the sign of failure below; an empty queue is a
    // list with no entries and counts as success.
    list = co_await cubit->awaitingShipments();
  } catch (...) {
  }
  if (!self || generation != generation_) co_return;
  if (list) {
    sortMiareQueue(*list);
    shipments_ = *list;
    stale_ = false;
  } else {
    // The old shipments stay on screen with their buttons off, under the stale note.
    stale_ = true;
  }
  rebuild();
}

// Takes the shipment by value, because shipments_ can be replaced by a load while the dialog or
// the request is waiting.
QCoro::Task<void> MiareQueueSection::act(AwaitingShipment shipment) {
  if (acting_ || stale_ || !cubit_) co_return;
  QPointer<MiareQueueSection> self(this);
  const std::function<QCoro::Task<bool>(QWidget*, AwaitingShipment)> asker = seams_.ask ? seams_.ask : confirmMiareAction;
  const bool yes = co_await asker(this, shipment);
  // acting_ is not yet set while the dialog is open, so another action may have started, a load
  // may have failed or the cubit may have gone in the meantime; the entry conditions are checked
  // again.
  if (!self || !yes || acting_ || stale_ || !cubit_) co_return;
  const qint64 id = shipment.productOrderStoreId;
  acting_ = id;
  // Puts the tile into its loading state before the request goes out.
  rebuild();
  OrdersCubit* cubit = cubit_;
  const MiareActionOutcome outcome = co_await runMiareAction(cubit, shipment);
  if (!self) co_return;
  acting_.reset();
  if (!outcome.error) {
    // A load already under way must not bring the share back.
    ++generation_;
    shipments_.erase(std::remove_if(shipments_.begin(), shipments_.end(), [id](const AwaitingShipment& s) { return s.productOrderStoreId == id; }),
                     shipments_.end());
  }
  rebuild();
  if (!outcome.suppressed) {
    if (outcome.error) showAppToast(this, *outcome.error, ToastType::error);
    else showAppToast(this, outcome.message, ToastType::success);
  }
  // Loaded after a failure as well, since the share may have changed on the server. onChanged_
  // waits for this load and is called only after a success.
  co_await load();
  if (!self) co_return;
  if (!outcome.error && onChanged_) onChanged_();
}

// Looks the share up at the time of the press, so the action works on the latest data. An id that
// is no longer in the queue does nothing. The return also ends the loop before it could step
// through a list that act() has changed.
void MiareQueueSection::actOn(qint64 shareId) {
  for (const AwaitingShipment& s : shipments_)
    if (s.productOrderStoreId == shareId) {
      act(s);
      return;
    }
}

// Matches the tiles to shipments_ by share id, reusing existing widgets instead of building the
// list anew. The frame around them is created with the first shipment and then kept, so an emptied
// queue still runs through here to drop its tiles. rebuilt() is emitted on both ways out.
void MiareQueueSection::rebuild() {
  setVisible(!shipments_.isEmpty());
  if (shipments_.isEmpty() && !content_) {
    Q_EMIT rebuilt();
    return;
  }
  if (!content_) {
    staleNote_ = new AppText(kStaleText, AppTextStyles::size11.c(AppColors::danger), 0);
    staleNote_->setObjectName(QStringLiteral("miareStale"));
    auto* tiles = new QWidget;
    tileColumn_ = flatColumn(tiles, 0);
    content_ = new AppDetailSection(AppDetailSectionArgs{
        .icon = AppIcon::car,
        .title = QString(),
        .rows = {staleNote_, tiles},
        .color = AppColors::info,
    });
    content_->setObjectName(QStringLiteral("miareQueueSection"));
    title_ = content_->findChild<AppText*>(QStringLiteral("detailSectionTitle"));
    layout()->addWidget(content_);
  }
  if (title_) title_->setText(QStringLiteral("صف میاره (") + toPersianDigits(QString::number(shipments_.size())) + QStringLiteral(")"));
  staleNote_->setVisible(stale_);
  QHash<qint64, MiareShipmentTile*> kept;
  QPointer<MiareQueueSection> self(this);
  for (int i = 0; i < shipments_.size(); ++i) {
    const AwaitingShipment& s = shipments_[i];
    const qint64 id = s.productOrderStoreId;
    const bool busy = acting_ == id;
    // take() removes the tile from the old hash, so what remains there after the loop belongs to
    // shares that have left the queue.
    MiareShipmentTile* tile = tiles_.take(id);
    if (tile) {
      tile->refresh(s, busy, stale_);
    } else {
      // The press carries only the id, not the shipment, because the tile outlives many refreshes;
      // actOn() finds the current data.
      tile = new MiareShipmentTile(
          s, busy,
          [self, id] {
            if (self) self->actOn(id);
          },
          stale_, seams_.clock);
    }
    kept.insert(id, tile);
    // A new tile has index -1 and is inserted; one already in place is not moved. Going from A, B,
    // C to C, A moves C to the front, finds A at index 1 and leaves B to be removed below.
    if (tileColumn_->indexOf(tile) != i) {
      tileColumn_->removeWidget(tile);
      tileColumn_->insertWidget(i, tile);
    }
  }
  for (MiareShipmentTile* gone : std::as_const(tiles_)) {
    // Deleted later: the press of its button may still be on the stack.
    gone->hide();
    tileColumn_->removeWidget(gone);
    gone->deleteLater();
  }
  // From here on the hash holds exactly the shares of the current queue.
  tiles_ = std::move(kept);
  Q_EMIT rebuilt();
}

}  // namespace brivel
