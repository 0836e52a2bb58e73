/*
 * Turns each batch from the inbox's newBatches signal into one snack bar. showBatch resolves the
 * target first, since that decides whether the bar gets an action, then builds the content from
 * the summary and shows the bar. Pressing the action runs act on the batch and target captured
 * when the bar was made, not on the inbox's state at that moment. The text and target rules sit in
 * two free functions that need no gate.
 */
#include "app/core/notifications/presentation/widgets/live_notification_toast_gate.h"

#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

LiveToastSummary liveToastSummary(const QList<BrivelInboxNotification>& batch) {
  if (batch.isEmpty()) return {};
  if (batch.size() == 1) return {batch.first().title(), batch.first().body()};
  const NotificationAudience first = NotificationInboxViewModel::audienceFor(batch.first());
  const bool same = std::all_of(batch.begin(), batch.end(), [&](const BrivelInboxNotification& item) {
    return NotificationInboxViewModel::audienceFor(item) == first;
  });
  // One item of another audience is enough to switch the whole title to the general noun.
  const QString noun = same ? NotificationInboxViewModel::nounFor(first) : QStringLiteral("اعلان");
  const QString title = formatPersianNumber(double(batch.size())) + QLatin1Char(' ') + noun + QStringLiteral(" جدید");
  QStringList lines;
  for (qsizetype i = 0; i < std::min<qsizetype>(3, batch.size()); ++i) lines.append(QStringLiteral("• ") + batch[i].title());
  // Five items give three bullets and a last line counting 2; exactly three give no such line.
  if (batch.size() > 3)
    lines.append(QStringLiteral("و ") + formatPersianNumber(double(batch.size() - 3)) + QStringLiteral(" مورد دیگر"));
  return {title, lines.join(QLatin1Char('\n'))};
}

std::optional<QString> liveToastTarget(const QList<BrivelInboxNotification>& batch, const NotificationNavigation& navigation) {
  if (batch.isEmpty()) return std::nullopt;
  QSet<QString> targets;
  // Items without a page add nothing, so they don't spoil agreement: locations A, none, A still
  // leave the single target A. A missing route reaches locate as an empty string, and locate must
  // be callable because it is not checked here.
  for (const BrivelInboxNotification& item : batch)
    if (const auto location = navigation.locate(item.route().value_or(QString()))) targets.insert(*location);
  if (targets.size() == 1) return *targets.begin();
  // Reached with two or more different locations, or with none; in the latter case the first item
  // has none either and the result is empty.
  return navigation.locate(batch.first().route().value_or(QString()));
}

namespace {

// What the snack bar carries: the bell in a small icon box, the title on one line and the body
// in at most four.
QWidget* toastContent(const LiveToastSummary& summary) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("liveNotificationToast"));
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  AppIconBoxStyle iconStyle;
  iconStyle.iconSize = 18;
  row->addWidget(new AppIconBox(AppIcon::bell, 32, AppColors::brand, iconStyle, content), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  AppTextStyle titleStyle = AppTextStyles::size13.c(AppColors::textPrimary);
  titleStyle.weight = QFont::DemiBold;
  auto* title = new AppText(summary.title, titleStyle, 1, content);
  title->setObjectName(QStringLiteral("liveToastTitle"));
  texts->addWidget(title);
  if (!summary.body.isEmpty()) {
    auto* body = new AppText(summary.body, AppTextStyles::size12.c(AppColors::textSecondary), 4, content);
    body->setObjectName(QStringLiteral("liveToastBody"));
    texts->addWidget(body);
  }
  row->addLayout(texts, 1);
  return content;
}

}  // namespace

LiveNotificationToastGate::LiveNotificationToastGate(QWidget* child, QWidget* parent)
    : LiveNotificationToastGate(child, NotificationInboxViewModel::instance(), NotificationNavigation::app(), parent) {}

LiveNotificationToastGate::LiveNotificationToastGate(QWidget* child, NotificationInboxViewModel& inbox,
                                                     NotificationNavigation navigation, QWidget* parent)
    : QWidget(parent), child_(child), inbox_(inbox), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("liveNotificationToastGate"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);
  // With the gate as context object, the connection ends when the gate is destroyed. The inbox is
  // held by reference and must outlive the gate.
  connect(&inbox_, &NotificationInboxViewModel::newBatches, this, &LiveNotificationToastGate::showBatch);
}

void LiveNotificationToastGate::showBatch(const QList<BrivelInboxNotification>& batch) {
  // Without an overlay host the batch is dropped, not kept for later.
  if (batch.isEmpty() || !OverlayHost::of(this)) return;
  const std::optional<QString> target = liveToastTarget(batch, navigation_);
  AppSnackBarArgs args;
  if (target) {
    // The bar is shown through the overlay host, so its action must not rely on the gate still
    // existing: after the gate is gone, a press does nothing. Batch and target are captured by
    // value because the signal's argument is only a reference.
    QPointer<LiveNotificationToastGate> self(this);
    args.action = AppSnackBarAction{QStringLiteral("مشاهده"), [self, batch, target = *target] {
                                      if (self) self->act(batch, target);
                                    }};
  }
  // A lasting bar: it leaves by itself later than a toast, or when acted on or replaced.
  args.persist = true;
  args.type = ToastType::info;
  AppSnackBar* bar = appSnackBar(toastContent(liveToastSummary(batch)), std::move(args));
  // The bell in its box stands where the kind's sign would.
  if (QWidget* sign = bar->findChild<QWidget*>(QStringLiteral("toastSign"), Qt::FindDirectChildrenOnly)) sign->hide();
  // Shown in place of the toast or bar on screen.
  showAppSnackBar(this, bar);
  // A QPointer, so it turns null by itself once the bar is deleted.
  toast_ = bar;
}

void LiveNotificationToastGate::act(const QList<BrivelInboxNotification>& batch, const QString& target) {
  for (const BrivelInboxNotification& item : batch) inbox_.markRead(item);  // not awaited
  // Navigation doesn't wait for the read marks to complete. With an empty go, the items are still
  // marked read.
  if (navigation_.go) navigation_.go(target);
}

}  // namespace brivel

