#include "app/core/notifications/presentation/widgets/brivel_notification_bell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/jalali.h"

namespace brivel {

QString relativeTime(const QDateTime& time, const QDateTime& now) {
  const qint64 ms = time.msecsTo(now);
  if (ms < 60'000) return QStringLiteral("همین الان");
  if (ms < 3'600'000) return QString::number(ms / 60'000) + QStringLiteral(" دقیقه پیش");
  // Calendar days are the user's own.
  const QDateTime local = time.toLocalTime();
  const QDateTime localNow = now.toLocalTime();
  if (local.date() == localNow.date()) return QString::number(ms / 3'600'000) + QStringLiteral(" ساعت پیش");
  if (local.date() == localNow.addSecs(-24 * 3600).date())
    return QStringLiteral("دیروز، ") + local.time().toString(QStringLiteral("HH:mm"));
  if (ms < 7 * 86'400'000LL) return QString::number(ms / 86'400'000) + QStringLiteral(" روز پیش");
  return jalaliDateText(local.date());
}

void paintNotificationBell(QPainter& painter, const QRectF& area, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(area.width(), area.height()) * 0.8;
  const qreal x = area.center().x() - side / 2, y = area.center().y() - side / 2, w = side, h = side;
  QPen pen(color, std::max<qreal>(1.5, side / 12));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  QPainterPath dome;
  dome.moveTo(x + w * 0.18, y + h * 0.74);
  dome.lineTo(x + w * 0.25, y + h * 0.62);
  dome.lineTo(x + w * 0.25, y + h * 0.42);
  dome.cubicTo(x + w * 0.25, y + h * 0.12, x + w * 0.75, y + h * 0.12, x + w * 0.75, y + h * 0.42);
  dome.lineTo(x + w * 0.75, y + h * 0.62);
  dome.lineTo(x + w * 0.82, y + h * 0.74);
  dome.closeSubpath();
  painter.drawPath(dome);
  painter.drawLine(QPointF(x + w * 0.42, y + h * 0.86), QPointF(x + w * 0.58, y + h * 0.86));
  painter.restore();
}

void NotificationBellGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintNotificationBell(painter, rect(), AppColors::textPrimary);
}

namespace {

// Bells on screen, per inbox: the inbox polls while its count is above 0.
QHash<const NotificationInboxViewModel*, int>& bellCounts() {
  static QHash<const NotificationInboxViewModel*, int> counts;
  return counts;
}

QString badgeText(int count) { return count < 100 ? QString::number(count) : QStringLiteral("۹۹+"); }

QString chipLabel(NotificationAudience audience) {
  switch (audience) {
    case NotificationAudience::store:
      return QStringLiteral("فروشگاه");
    case NotificationAudience::companion:
      return QStringLiteral("کلینیک / نمایندگی");
    case NotificationAudience::operator_:
      return QStringLiteral("اپراتور");
    case NotificationAudience::driver:
      return QStringLiteral("پتولان");
    case NotificationAudience::general:
      break;
  }
  return QStringLiteral("عمومی");
}

QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A row that reports a click anywhere on it.
class InboxItemRow final : public QFrame {
  Q_OBJECT
 public:
  using QFrame::QFrame;
 Q_SIGNALS:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
  }
};

}  // namespace

// --- The bell ------------------------------------------------------------------------------

BrivelNotificationBell::BrivelNotificationBell(QWidget* parent)
    : BrivelNotificationBell(NotificationInboxViewModel::instance(), Clock::system(), NotificationNavigation::app(), parent) {}

BrivelNotificationBell::BrivelNotificationBell(NotificationInboxViewModel& inbox, Clock& clock,
                                               NotificationNavigation navigation, QWidget* parent)
    : QToolButton(parent), inbox_(inbox), clock_(clock), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("notificationBell"));
  setToolTip(QStringLiteral("اعلانها"));
  setAutoRaise(true);
  setFixedSize(48, 48);
  setCursor(Qt::PointingHandCursor);
  badge_ = plainLabel(QString(), QStringLiteral("notificationBadge"), this);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setMinimumSize(16, 16);
  QFont small = badge_->font();
  small.setPixelSize(11);
  badge_->setFont(small);
  connect(&inbox_, &NotificationInboxViewModel::changed, this, &BrivelNotificationBell::updateBadge);
  connect(this, &QToolButton::clicked, this, [this] { openInbox(); });
  updateBadge();
}

BrivelNotificationBell::~BrivelNotificationBell() { leave(); }

int BrivelNotificationBell::bellsOnScreen(const NotificationInboxViewModel& inbox) { return bellCounts().value(&inbox); }

// Hiding the whole window (minimising it) is not leaving the screen: only changes inside the
// application count.
void BrivelNotificationBell::showEvent(QShowEvent* event) {
  QToolButton::showEvent(event);
  if (!event->spontaneous()) arrive();
}

void BrivelNotificationBell::hideEvent(QHideEvent* event) {
  QToolButton::hideEvent(event);
  if (!event->spontaneous()) leave();
}

void BrivelNotificationBell::arrive() {
  if (onScreen_) return;
  onScreen_ = true;
  ++bellCounts()[&inbox_];
  inbox_.start();  // not awaited
}

void BrivelNotificationBell::leave() {
  if (!onScreen_) return;
  onScreen_ = false;
  auto& counts = bellCounts();
  if (--counts[&inbox_] > 0) return;
  counts.remove(&inbox_);
  inbox_.stopPolling();
}

void BrivelNotificationBell::updateBadge() {
  const int count = inbox_.unreadCount();
  badge_->setVisible(count > 0);
  if (count <= 0) return;
  badge_->setText(badgeText(count));
  badge_->adjustSize();
  badge_->setStyleSheet(QStringLiteral("#notificationBadge { background: %1; color: white; border: 1.5px solid %2; "
                                       "border-radius: 8px; padding: 0 3px; }")
                            .arg(QColor(AppColors::danger).name(), QColor(AppColors::surface).name()));
  resizeEvent(nullptr);
}

void BrivelNotificationBell::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  QPainter painter(this);
  const QRectF icon((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22);
  paintNotificationBell(painter, icon, AppColors::textPrimary);
}

void BrivelNotificationBell::resizeEvent(QResizeEvent* event) {
  if (event) QToolButton::resizeEvent(event);
  // The top end corner, 5 px in: the left in right-to-left layout.
  const QSize size = badge_->sizeHint().expandedTo(QSize(16, 16));
  const int x = layoutDirection() == Qt::RightToLeft ? 5 : width() - 5 - size.width();
  badge_->setGeometry(x, 5, size.width(), size.height());
}

QCoro::Task<void> BrivelNotificationBell::openInbox() {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  SheetArgs args;
  args.maxHeightFraction = 0.78;
  auto* sheet = new NotificationInboxSheet(inbox_, clock_, navigation_);
  co_await host->showSheet(sheet, args);
}

// --- The inbox sheet -----------------------------------------------------------------------

NotificationInboxSheet::NotificationInboxSheet(NotificationInboxViewModel& inbox, Clock& clock,
                                               NotificationNavigation navigation, QWidget* parent)
    : QWidget(parent), inbox_(inbox), clock_(clock), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("notificationInboxSheet"));
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);

  auto* header = new QHBoxLayout;
  auto* icon = new NotificationBellGlyph(this);
  icon->setFixedSize(24, 24);
  header->addWidget(icon);
  auto* title = plainLabel(QStringLiteral("اعلانها"), QStringLiteral("inboxTitle"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  header->addWidget(title, 1);
  auto* markAll = new QPushButton(QStringLiteral("خواندن همه"), this);
  markAll->setObjectName(QStringLiteral("inboxMarkAll"));
  markAll->setFlat(true);
  connect(markAll, &QPushButton::clicked, this, [this] { inbox_.markAllRead(); });
  markAll_ = markAll;
  header->addWidget(markAll);
  layout->addLayout(header);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  layout->addWidget(divider);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("inboxScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  list_ = new QVBoxLayout(body);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(8);
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);

  connect(&inbox_, &NotificationInboxViewModel::changed, this, &NotificationInboxSheet::rebuild);
  rebuild();
}

void NotificationInboxSheet::rebuild() {
  markAll_->setVisible(inbox_.unreadCount() > 0);
  while (QLayoutItem* old = list_->takeAt(0)) {
    // Out of the tree at once (a row may be the sender of what is running), deleted later.
    if (QWidget* widget = old->widget()) {
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete old;
  }
  const QList<BrivelInboxNotification> items = inbox_.items();
  if (!items.isEmpty()) {
    for (const BrivelInboxNotification& item : items) list_->addWidget(itemRow(item));
    list_->addStretch(1);
    return;
  }
  if (inbox_.isLoading()) {
    auto* progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("inboxLoading"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    list_->addWidget(progress, 0, Qt::AlignCenter);
    return;
  }
  auto* empty = plainLabel(QStringLiteral("اعلان جدیدی ندارید"), QStringLiteral("inboxEmpty"), nullptr);
  empty->setAlignment(Qt::AlignCenter);
  list_->addWidget(empty, 1);
}

QWidget* NotificationInboxSheet::itemRow(const BrivelInboxNotification& item) {
  const NotificationAudience audience = NotificationInboxViewModel::audienceFor(item);
  const bool hasTarget = navigation_.locate && navigation_.locate(item.route().value_or(QString())).has_value();
  const std::optional<QDateTime> when = item.createDate() ? item.createDate() : item.sentDate();

  auto* row = new InboxItemRow;
  row->setObjectName(QStringLiteral("inboxItem"));
  row->setProperty("itemId", item.id());
  row->setAttribute(Qt::WA_StyledBackground, true);
  row->setCursor(Qt::PointingHandCursor);
  const QColor background = item.isRead() ? QColor(AppColors::surface) : QColor(AppColors::border);
  row->setStyleSheet(QStringLiteral("#inboxItem { background: %1; border-radius: 10px; }").arg(background.name()));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 10, 12, 10);

  auto* texts = new QVBoxLayout;
  texts->addWidget(plainLabel(chipLabel(audience) + QStringLiteral(" · ") + NotificationInboxViewModel::nounFor(audience),
                              QStringLiteral("inboxItemChip"), row));
  auto* title = plainLabel(item.title(), QStringLiteral("inboxItemTitle"), row);
  title->setWordWrap(true);
  texts->addWidget(title);
  if (!item.body().isEmpty()) {
    auto* body = plainLabel(item.body(), QStringLiteral("inboxItemBody"), row);
    body->setWordWrap(true);
    texts->addWidget(body);
  }
  layout->addLayout(texts, 1);

  auto* end = new QVBoxLayout;
  if (!item.isRead()) end->addWidget(plainLabel(QStringLiteral("●"), QStringLiteral("inboxItemUnread"), row), 0, Qt::AlignHCenter);
  if (when) end->addWidget(plainLabel(relativeTime(*when, clock_.now()), QStringLiteral("inboxItemTime"), row));
  // Mirrored in right-to-left text: it points towards the end.
  if (hasTarget) end->addWidget(plainLabel(QStringLiteral("›"), QStringLiteral("inboxItemChevron"), row), 0, Qt::AlignHCenter);
  end->addStretch(1);
  layout->addLayout(end);

  connect(row, &InboxItemRow::clicked, this, [this, item] { openItem(item); });
  return row;
}

QCoro::Task<void> NotificationInboxSheet::openItem(BrivelInboxNotification item) {
  QPointer self(this);
  co_await inbox_.markRead(item);
  if (!self || !navigation_.locate) co_return;
  const std::optional<QString> target = navigation_.locate(item.route().value_or(QString()));
  if (!target) co_return;
  const auto go = navigation_.go;
  OverlayHost::dismiss(this);
  if (go) go(*target);
}

}  // namespace brivel

#include "brivel_notification_bell.moc"
