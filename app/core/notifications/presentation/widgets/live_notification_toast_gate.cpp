#include "app/core/notifications/presentation/widgets/live_notification_toast_gate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/notifications/presentation/widgets/brivel_notification_bell.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"

namespace brivel {

LiveToastSummary liveToastSummary(const QList<BrivelInboxNotification>& batch) {
  if (batch.isEmpty()) return {};
  if (batch.size() == 1) return {batch.first().title(), batch.first().body()};
  const NotificationAudience first = NotificationInboxViewModel::audienceFor(batch.first());
  const bool same = std::all_of(batch.begin(), batch.end(), [&](const BrivelInboxNotification& item) {
    return NotificationInboxViewModel::audienceFor(item) == first;
  });
  const QString noun = same ? NotificationInboxViewModel::nounFor(first) : QStringLiteral("اعلان");
  const QString title = formatPersianNumber(double(batch.size())) + QLatin1Char(' ') + noun + QStringLiteral(" جدید");
  QStringList lines;
  for (qsizetype i = 0; i < std::min<qsizetype>(3, batch.size()); ++i) lines.append(QStringLiteral("• ") + batch[i].title());
  if (batch.size() > 3)
    lines.append(QStringLiteral("و ") + formatPersianNumber(double(batch.size() - 3)) + QStringLiteral(" مورد دیگر"));
  return {title, lines.join(QLatin1Char('\n'))};
}

std::optional<QString> liveToastTarget(const QList<BrivelInboxNotification>& batch, const NotificationNavigation& navigation) {
  if (batch.isEmpty()) return std::nullopt;
  QSet<QString> targets;
  for (const BrivelInboxNotification& item : batch)
    if (const auto location = navigation.locate(item.route().value_or(QString()))) targets.insert(*location);
  if (targets.size() == 1) return *targets.begin();
  return navigation.locate(batch.first().route().value_or(QString()));
}

namespace {

// The toast itself; a drag of a few centimetres to the right sends it away.
class LiveNotificationToast final : public QWidget {
  Q_OBJECT
 public:
  LiveNotificationToast(const LiveToastSummary& summary, bool withAction) {
    setObjectName(QStringLiteral("liveNotificationToast"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    auto* icon = new NotificationBellGlyph(this);
    icon->setFixedSize(32, 32);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(summary.title, this);
    title->setObjectName(QStringLiteral("liveToastTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    if (!summary.body.isEmpty()) {
      auto* body = new QLabel(summary.body, this);
      body->setObjectName(QStringLiteral("liveToastBody"));
      body->setTextFormat(Qt::PlainText);
      body->setWordWrap(true);
      texts->addWidget(body);
    }
    row->addLayout(texts, 1);

    if (withAction) {
      auto* action = new QPushButton(QStringLiteral("مشاهده"), this);
      action->setObjectName(QStringLiteral("liveToastAction"));
      action->setCursor(Qt::PointingHandCursor);
      connect(action, &QPushButton::clicked, this, &LiveNotificationToast::acted);
      row->addWidget(action, 0, Qt::AlignVCenter);
    }
    setStyleSheet(QStringLiteral("#liveNotificationToast { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(QColor(AppColors::surfaceRaised).name(), QColor(AppColors::border).name()));
  }

 Q_SIGNALS:
  void acted();
  void swipedAway();

 protected:
  void mousePressEvent(QMouseEvent* event) override { pressX_ = event->position().x(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (pressX_ && event->position().x() - *pressX_ > kSwipeDistance) Q_EMIT swipedAway();
    pressX_.reset();
  }

 private:
  static constexpr qreal kSwipeDistance = 48;
  std::optional<qreal> pressX_;
};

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
  connect(&inbox_, &NotificationInboxViewModel::newBatches, this, &LiveNotificationToastGate::showBatch);
}

void LiveNotificationToastGate::showBatch(const QList<BrivelInboxNotification>& batch) {
  if (batch.isEmpty()) return;
  OverlayHost* host = OverlayHost::of(this);
  if (!host) return;
  const std::optional<QString> target = liveToastTarget(batch, navigation_);
  auto* toast = new LiveNotificationToast(liveToastSummary(batch), target.has_value());
  if (target) connect(toast, &LiveNotificationToast::acted, this, [this, batch, target = *target] { act(batch, target); });
  connect(toast, &LiveNotificationToast::swipedAway, this, [this, toast] {
    if (OverlayHost* h = OverlayHost::of(this)) h->removeToastWidget(toast);
  });
  // The host replaces the toast on screen with this one.
  host->showToastWidget(toast);
  toast_ = toast;
}

void LiveNotificationToastGate::act(const QList<BrivelInboxNotification>& batch, const QString& target) {
  if (OverlayHost* host = OverlayHost::of(this); host && toast_) host->removeToastWidget(toast_);
  for (const BrivelInboxNotification& item : batch) inbox_.markRead(item);  // not awaited
  if (navigation_.go) navigation_.go(target);
}

}  // namespace brivel

#include "live_notification_toast_gate.moc"
