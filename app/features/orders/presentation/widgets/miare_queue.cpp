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
    connect(cancel, &AppButton::pressed, this, [this] { OverlayHost::close(this, false); });
    connect(accept, &AppButton::pressed, this, [this] { OverlayHost::close(this, true); });
  }
};

QCoro::Task<bool> askThrough(OverlayHost* host, QWidget* dialog) {
  const OverlayResult chosen = co_await host->showDialog(dialog);
  co_return chosen.has_value() && chosen->toBool();
}

QCoro::Task<bool> ask(QWidget* context, const QString& title, const QString& text, const QString& confirmLabel) {
  OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
  if (!host) return []() -> QCoro::Task<bool> { co_return false; }();
  return askThrough(host, new ReadyDialog(title, text, confirmLabel));
}

QString badgeText(const AwaitingShipment& s) {
  if (s.isExpress) return QStringLiteral("اکسپرس");
  return s.awaitsConfirmation() ? QStringLiteral("منتظر تأیید") : QStringLiteral("در حال آماده‌سازی");
}

}  // namespace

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

QString miareRemaining(std::chrono::milliseconds remaining) {
  if (remaining.count() < 0) return QStringLiteral("مهلت گذشته");
  const qint64 minutes = remaining.count() / 60000;
  if (minutes < 60) return toPersianDigits(QString::number(minutes)) + QStringLiteral(" دقیقه مانده");
  return toPersianDigits(QString::number(minutes / 60)) + QStringLiteral(" ساعت و ") + toPersianDigits(QString::number(minutes % 60)) +
         QStringLiteral(" دقیقه مانده");
}

void sortMiareQueue(QList<AwaitingShipment>& shipments) {
  std::stable_sort(shipments.begin(), shipments.end(), [](const AwaitingShipment& a, const AwaitingShipment& b) {
    if (a.isExpress != b.isExpress) return a.isExpress;
    const QDateTime da = a.deadline();
    const QDateTime db = b.deadline();
    if (da.isValid() != db.isValid()) return da.isValid();
    return da.isValid() && da < db;
  });
}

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

QCoro::Task<bool> confirmMiareAction(QWidget* context, AwaitingShipment s) {
  if (s.awaitsConfirmation()) return confirmMiareOrder(context, s.plannedPickupUtc);
  if (s.isExpress) return confirmExpressReady(context, s.plannedPickupUtc);
  return confirmMiareReady(context);
}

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
  if (outcome.message.isEmpty()) outcome.message = QStringLiteral("پیک میاره درخواست شد.");
  outcome.suppressed = outcome.error && outcome.error->contains(ProductOrderRepository::kNotPreparing);
  co_return outcome;
}

MiareShipmentTile::MiareShipmentTile(AwaitingShipment shipment, bool busy, std::function<void()> action, bool disabled, const Clock* clock,
                                     QWidget* parent)
    : QWidget(parent), shipment_(std::move(shipment)) {
  setObjectName(QStringLiteral("miareTile_%1").arg(shipment_.productOrderStoreId));
  const AwaitingShipment& s = shipment_;
  const QDateTime now = nowOf(clock);
  tone_ = miareTileTone(s, now);
  const AdaptiveColor color = miareToneColor(tone_);
  const QDateTime deadline = s.deadline();
  const bool expired = deadline.isValid() && now.msecsTo(deadline) < 0;

  auto* frame = new TintedFrame(TintedFrameStyle{color, 0.08, color, 0.45, AppRadius::md});
  flatColumn(this, 0)->addWidget(frame);
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, frame);
  row_ = row;
  row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  row->setSpacing(AppSpacing::md);
  auto* info = new QWidget;
  auto* column = flatColumn(info, AppSpacing::xxs);
  auto* header = new QWidget;
  auto* headerRow = flatRow(header, AppSpacing::sm);
  const QString code = s.orderCode && !s.orderCode->isEmpty() ? QStringLiteral("سفارش #") + *s.orderCode
                                                              : QStringLiteral("سهم سفارش #") + toPersianDigits(QString::number(s.productOrderStoreId));
  auto* title = new AppText((s.isExpress ? QStringLiteral("⚡ ") : QString()) + code, AppTextStyles::size13.c(AppColors::textPrimary), 1);
  title->setObjectName(QStringLiteral("miareTileTitle"));
  headerRow->addWidget(title, 1);
  auto* badge = new StatusBadge(badgeText(s), color);
  badge->setObjectName(QStringLiteral("miareTileBadge"));
  headerRow->addWidget(badge, 0, Qt::AlignTop);
  column->addWidget(header);
  auto line = [column](const QString& text, AdaptiveColor c, const char* name) {
    auto* t = new AppText(text, AppTextStyles::size11.c(c), 0);
    t->setObjectName(QLatin1String(name));
    column->addWidget(t);
  };
  if (deadline.isValid()) {
    const QString what = s.awaitsConfirmation() ? QStringLiteral("مهلت تأیید و درخواست پیک") : QStringLiteral("مهلت آماده تحویل");
    const std::chrono::milliseconds left(now.msecsTo(deadline));
    line(what + QStringLiteral(": ") + formatTehranDeadline(deadline, now) + QStringLiteral(" (") + miareRemaining(left) + QStringLiteral(")"), color,
         "miareTileDeadline");
  }
  if (s.isExpress && s.slotEndUtc.isValid()) {
    line(QStringLiteral("تحویل به مشتری تا ") + formatTehranTime(s.slotEndUtc), AppColors::textMuted, "miareTileSlot");
  } else if (s.slotStartUtc.isValid()) {
    QString slot = QStringLiteral("بازه‌ی ارسال: ") + formatTehranDateTime(s.slotStartUtc);
    if (s.slotEndUtc.isValid()) slot += QStringLiteral(" تا ") + formatTehranTime(s.slotEndUtc);
    line(slot, AppColors::textMuted, "miareTileSlot");
  }
  if (s.plannedPickupUtc.isValid()) {
    line(s.isExpress ? QStringLiteral("اگر همین الان بزنید، پیک حدود ") + formatTehranTime(s.plannedPickupUtc) + QStringLiteral(" می‌رسد")
                     : QStringLiteral("زمان برنامه‌ریزی‌شده‌ی رسیدن پیک: ") + formatTehranDateTime(s.plannedPickupUtc),
         AppColors::textMuted, "miareTilePickup");
  }
  if (expired) line(QStringLiteral("مهلت تمام شد"), AppColors::danger, "miareTileExpired");
  row->addWidget(info, 1);
  button_ = new AppButton(s.awaitsConfirmation() ? QStringLiteral("تأیید سفارش و درخواست پیک") : QStringLiteral("آماده تحویل به پیک"),
                          AppButtonVariant::primary, AppButtonSize::small);
  button_->setObjectName(QStringLiteral("miareTileAction"));
  button_->setIcon(s.awaitsConfirmation() ? AppIcon::check : AppIcon::car);
  button_->setLoading(busy);
  button_->setEnabled(!busy && !disabled && !expired);
  if (action) connect(button_, &AppButton::pressed, this, std::move(action));
  row->addWidget(button_, 0, Qt::AlignVCenter);
}

void MiareShipmentTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // On a narrow window the button goes under the lines rather than squeezing them.
  const bool narrow = width() < kNarrowWidth;
  row_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  row_->setAlignment(button_, narrow ? Qt::AlignLeading : Qt::AlignVCenter);
}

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

QList<MiareShipmentTile*> MiareQueueSection::tiles() const { return content_ ? content_->findChildren<MiareShipmentTile*>() : QList<MiareShipmentTile*>{}; }

QCoro::Task<void> MiareQueueSection::load() {
  const quint64 generation = ++generation_;
  QPointer<MiareQueueSection> self(this);
  QPointer<OrdersCubit> cubit = cubit_;
  if (!cubit) co_return;
  std::optional<QList<AwaitingShipment>> list;
  try {
    list = co_await cubit->awaitingShipments();
  } catch (...) {
  }
  if (!self || generation != generation_) co_return;
  if (list) {
    sortMiareQueue(*list);
    shipments_ = *list;
    stale_ = false;
  } else {
    stale_ = true;
  }
  rebuild();
}

QCoro::Task<void> MiareQueueSection::act(AwaitingShipment shipment) {
  if (acting_ || stale_ || !cubit_) co_return;
  QPointer<MiareQueueSection> self(this);
  const std::function<QCoro::Task<bool>(QWidget*, AwaitingShipment)> asker = seams_.ask ? seams_.ask : confirmMiareAction;
  const bool yes = co_await asker(this, shipment);
  if (!self || !yes || acting_ || stale_ || !cubit_) co_return;
  const qint64 id = shipment.productOrderStoreId;
  acting_ = id;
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
  co_await load();
  if (!self) co_return;
  if (!outcome.error && onChanged_) onChanged_();
}

void MiareQueueSection::rebuild() {
  if (content_) {
    // Deleted later: the press of one of its buttons may still be on the stack.
    content_->hide();
    layout()->removeWidget(content_);
    content_->deleteLater();
  }
  content_ = nullptr;
  setVisible(!shipments_.isEmpty());
  if (shipments_.isEmpty()) {
    Q_EMIT rebuilt();
    return;
  }
  QList<QWidget*> rows;
  if (stale_) {
    auto* note = new AppText(kStaleText, AppTextStyles::size11.c(AppColors::danger), 0);
    note->setObjectName(QStringLiteral("miareStale"));
    rows << note;
  }
  QPointer<MiareQueueSection> self(this);
  for (const AwaitingShipment& s : shipments_) {
    rows << new MiareShipmentTile(
        s, acting_ == s.productOrderStoreId,
        [self, s] {
          if (self) self->act(s);
        },
        stale_, seams_.clock);
  }
  content_ = new AppDetailSection(AppDetailSectionArgs{
      .icon = AppIcon::car,
      .title = QStringLiteral("صف میاره (") + toPersianDigits(QString::number(shipments_.size())) + QStringLiteral(")"),
      .rows = rows,
      .color = AppColors::info,
  });
  content_->setObjectName(QStringLiteral("miareQueueSection"));
  layout()->addWidget(content_);
  Q_EMIT rebuilt();
}

}  // namespace brivel
