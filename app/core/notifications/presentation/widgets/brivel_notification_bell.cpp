#include "app/core/notifications/presentation/widgets/brivel_notification_bell.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pop_in.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/jalali.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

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

NotificationAudienceLook audienceLook(NotificationAudience audience) {
  switch (audience) {
    case NotificationAudience::store:
      return {QStringLiteral("فروشگاه"), AppColors::success, AppColors::success};
    case NotificationAudience::companion:
      return {QStringLiteral("کلینیک / نمایندگی"), AppColors::brandStrong, AppColors::brandStrong};
    case NotificationAudience::operator_:
      return {QStringLiteral("اپراتور"), AppColors::violet, AppColors::brandStrong};
    case NotificationAudience::driver:
      return {QStringLiteral("پتولان"), AppColors::info, AppColors::info};
    case NotificationAudience::general:
      break;
  }
  return {QStringLiteral("عمومی"), AppColors::textMuted, AppColors::textMuted};
}

namespace {

constexpr int kBadgeInset = 5;
constexpr int kStandardSize = 48;
constexpr int kRowBlendMs = 200;

// Bells on screen, per inbox: the inbox polls while its count is above 0.
QHash<const NotificationInboxViewModel*, int>& bellCounts() {
  static QHash<const NotificationInboxViewModel*, int> counts;
  return counts;
}

AppIcon audienceIcon(NotificationAudience audience) {
  switch (audience) {
    case NotificationAudience::store: return AppIcon::store;
    case NotificationAudience::companion:
    case NotificationAudience::operator_: return AppIcon::calendar;
    case NotificationAudience::driver: return AppIcon::car;
    case NotificationAudience::general: break;
  }
  return AppIcon::info;
}

AppText* text(const QString& value, const AppTextStyle& style, int maxLines, const QString& name, QWidget* parent) {
  auto* label = new AppText(value, style, maxLines, parent);
  label->setObjectName(name);
  return label;
}

// "فروشگاه · سفارش" on the accent at 14 %.
class AudienceChip final : public QWidget {
 public:
  AudienceChip(NotificationAudience audience, QWidget* parent) : QWidget(parent), accent_(audienceLook(audience).chipAccent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(AppSpacing::sm, AppSpacing::xxs, AppSpacing::sm, AppSpacing::xxs);
    layout->addWidget(text(audienceLook(audience).chipLabel + QStringLiteral(" · ") + NotificationInboxViewModel::nounFor(audience),
                           AppTextStyles::size11.c(accent_), 1, QStringLiteral("inboxItemChip"), this));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent_.withOpacity(0.14).resolved());
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }

 private:
  AdaptiveColor accent_;
};

// The 7 px dot of an unread item.
class UnreadDot final : public QWidget {
 public:
  explicit UnreadDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inboxItemUnread"));
    setFixedSize(7, 7);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(AppColors::brand));
    painter.drawEllipse(QRectF(rect()));
  }
};

// The outlined bell struck through: nothing new.
class EmptyInboxIcon final : public QWidget {
 public:
  explicit EmptyInboxIcon(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = AppColors::textMuted;
    const qreal stroke = kAppIconStroke * width() / 20.0;
    paintAppIcon(painter, AppIcon::bell, QRectF(rect()), color, stroke);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(width() * 0.16, height() * 0.16), QPointF(width() * 0.84, height() * 0.84));
  }
};

// One inbox item: the tint of an unread item, the plain surface of a read one; a click anywhere
// reports it.
class InboxItemRow final : public QWidget {
  Q_OBJECT
 public:
  InboxItemRow(bool read, bool turnedRead, QWidget* parent = nullptr)
      : QWidget(parent), read_(read), blend_(new MotionAnimation(kRowBlendMs, this)) {
    setObjectName(QStringLiteral("inboxItem"));
    setCursor(Qt::PointingHandCursor);
    connect(blend_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (turnedRead) blend_->play();
  }

 Q_SIGNALS:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor unread = AppColors::border, read = AppColors::surface;
    QColor fill = read_ ? read : unread;
    if (read_ && blend_->state() == QAbstractAnimation::Running) {
      const qreal t = blend_->t();
      fill = QColor::fromRgbF(unread.redF() + (read.redF() - unread.redF()) * t,
                              unread.greenF() + (read.greenF() - unread.greenF()) * t,
                              unread.blueF() + (read.blueF() - unread.blueF()) * t);
    }
    painter.setPen(read_ ? QPen(QColor(AppColors::border), 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
  }

 private:
  bool read_;
  MotionAnimation* blend_;
};

}  // namespace

// --- The badge -----------------------------------------------------------------------------

NotificationUnreadBadge::NotificationUnreadBadge(int count, QWidget* parent) : QWidget(parent), text_(textFor(count)) {
  setObjectName(QStringLiteral("notificationBadge"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font = AppTextStyles::size11.font();
  font.setPixelSize(11);
  setFont(font);
}

QString NotificationUnreadBadge::textFor(int count) {
  return count < 100 ? toPersianDigits(QString::number(count)) : QStringLiteral("۹۹+");
}

QSize NotificationUnreadBadge::sizeHint() const {
  const int side = 16;
  return {std::max(side, fontMetrics().horizontalAdvance(text_) + 8), side};
}

void NotificationUnreadBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  painter.setPen(QPen(QColor(AppColors::surface), 1.5));
  painter.setBrush(QColor(AppColors::danger));
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, displayDigits(text_));
}

// --- The bell ------------------------------------------------------------------------------

BrivelNotificationBell::BrivelNotificationBell(QWidget* parent)
    : BrivelNotificationBell(NotificationInboxViewModel::instance(), Clock::system(), NotificationNavigation::app(), parent) {}

BrivelNotificationBell::BrivelNotificationBell(NotificationInboxViewModel& inbox, Clock& clock,
                                               NotificationNavigation navigation, QWidget* parent)
    : QToolButton(parent), inbox_(inbox), clock_(clock), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("notificationBell"));
  setToolTip(QStringLiteral("اعلان\u200cها"));
  setAutoRaise(true);
  setMinimumSize(32, 32);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setCursor(Qt::PointingHandCursor);
  connect(&inbox_, &NotificationInboxViewModel::changed, this, &BrivelNotificationBell::updateBadge);
  connect(this, &QToolButton::clicked, this, [this] { openInbox(); });
  updateBadge();
}

BrivelNotificationBell::~BrivelNotificationBell() { leave(); }

int BrivelNotificationBell::bellsOnScreen(const NotificationInboxViewModel& inbox) { return bellCounts().value(&inbox); }

NotificationUnreadBadge* BrivelNotificationBell::badge() const {
  return badge_ ? static_cast<NotificationUnreadBadge*>(badge_->content()) : nullptr;
}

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

// The poll belongs to the signed-in session, not to the bell: a narrow window or a page pushed
// over the shell hides the bell while the user is still signed in. The session's end stops it.
void BrivelNotificationBell::leave() {
  if (!onScreen_) return;
  onScreen_ = false;
  auto& counts = bellCounts();
  if (--counts[&inbox_] > 0) return;
  counts.remove(&inbox_);
}

void BrivelNotificationBell::updateBadge() {
  const int count = std::max(0, inbox_.unreadCount());
  if (count == badgeCount_ && (count == 0) == badge_.isNull()) return;
  badgeCount_ = count;
  delete badge_.data();
  if (count == 0) return;
  badge_ = new PopIn(new NotificationUnreadBadge(count), this);
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  placeBadge();
  badge_->show();
}

void BrivelNotificationBell::placeBadge() {
  if (!badge_) return;
  const QSize size = badge_->content()->sizeHint();
  // The top end corner (the left in right-to-left layout), 5 px in on a 48 px button, so its edge
  // stands 8 px beyond the icon's; a smaller button keeps that offset from the icon as far as its
  // own edge allows.
  const int iconEdge = (width() - kIconSize) / 2, iconTop = (height() - kIconSize) / 2;
  const int outward = (kStandardSize - kIconSize) / 2 - kBadgeInset;
  const int start = std::max(0, iconEdge - outward);
  const int top = std::max(0, iconTop - outward);
  const int x = layoutDirection() == Qt::RightToLeft ? start : width() - start - size.width();
  badge_->setGeometry(x, top, size.width(), size.height());
}

void BrivelNotificationBell::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF icon((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  paintAppIcon(painter, AppIcon::bell, icon, AppColors::textPrimary, kAppIconStroke * kIconSize / 20.0);
}

void BrivelNotificationBell::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  placeBadge();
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
  layout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
  layout->setSpacing(AppSpacing::sm);

  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::sm);
  header->addWidget(new AppIconView(AppIcon::bell, 22, AppColors::textPrimary, this));
  header->addWidget(text(QStringLiteral("اعلان\u200cها"), AppTextStyles::size16.c(AppColors::textPrimary), 1,
                         QStringLiteral("inboxTitle"), this),
                    1);
  markAll_ = appTextButton(QStringLiteral("خواندن همه"));
  markAll_->setObjectName(QStringLiteral("inboxMarkAll"));
  connect(markAll_, &AppButton::pressed, this, [this] { inbox_.markAllRead(); });
  header->addWidget(markAll_);
  // The desktop form of pull to refresh.
  refresh_ = new AppIconButton(AppIcon::refresh, QStringLiteral("تازهسازی اعلان\u200cها"), {}, this);
  refresh_->setObjectName(QStringLiteral("inboxRefresh"));
  connect(refresh_, &AppIconButton::pressed, this, [this] { inbox_.refresh(); });
  header->addWidget(refresh_);
  layout->addLayout(header);

  auto* divider = new QWidget(this);
  divider->setObjectName(QStringLiteral("inboxDivider"));
  divider->setFixedHeight(1);
  divider->setAttribute(Qt::WA_StyledBackground, true);
  divider->setAutoFillBackground(true);
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, AppColors::border);
  divider->setPalette(line);
  layout->addWidget(divider);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("inboxScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  list_ = new QVBoxLayout(body);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(AppSpacing::sm);
  scroll->setWidget(body);
  // On the sheet's own surface (setWidget turns the fill on).
  body->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  layout->addWidget(scroll, 1);
  scroll->setFocusPolicy(Qt::StrongFocus);
  scroll_ = scroll;

  connect(&inbox_, &NotificationInboxViewModel::changed, this, &NotificationInboxSheet::rebuild);
  rebuild();
}

void NotificationInboxSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The list takes the keyboard first (arrows scroll it), not "خواندن همه", which Enter would
  // press; after the overlay gave the first control its focus.
  QTimer::singleShot(0, scroll_, [scroll = scroll_] {
    if (scroll->isVisible()) scroll->setFocus(Qt::OtherFocusReason);
  });
}

void NotificationInboxSheet::rebuild() {
  markAll_->setVisible(inbox_.unreadCount() > 0);
  refresh_->setEnabled(!inbox_.isLoading());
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
    wasRead_.clear();
    for (const BrivelInboxNotification& item : items) wasRead_.insert(item.id(), item.isRead());
    return;
  }
  if (inbox_.isLoading()) {
    auto* progress = new AppSpinner(28, 3, AppColors::brand);
    progress->setObjectName(QStringLiteral("inboxLoading"));
    list_->addStretch(1);
    list_->addWidget(progress, 0, Qt::AlignCenter);
    list_->addStretch(1);
    return;
  }
  auto* empty = new QWidget;
  auto* column = new QVBoxLayout(empty);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new EmptyInboxIcon(empty), 0, Qt::AlignHCenter);
  auto* words = text(QStringLiteral("اعلان جدیدی ندارید"), AppTextStyles::size13.c(AppColors::textSecondary), 1,
                     QStringLiteral("inboxEmpty"), empty);
  column->addWidget(words, 0, Qt::AlignHCenter);
  list_->addStretch(1);
  list_->addWidget(empty);
  list_->addStretch(1);
}

QWidget* NotificationInboxSheet::itemRow(const BrivelInboxNotification& item) {
  const NotificationAudience audience = NotificationInboxViewModel::audienceFor(item);
  const NotificationAudienceLook look = audienceLook(audience);
  const bool hasTarget = navigation_.locate && navigation_.locate(item.route().value_or(QString())).has_value();
  const std::optional<QDateTime> when = item.createDate() ? item.createDate() : item.sentDate();
  const bool turnedRead = item.isRead() && wasRead_.contains(item.id()) && !wasRead_.value(item.id());

  auto* row = new InboxItemRow(item.isRead(), turnedRead);
  row->setProperty("itemId", item.id());
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  layout->setSpacing(AppSpacing::md);

  AppIconBoxStyle iconStyle;
  iconStyle.borderOpacity = 0;
  auto* icon = new AppIconBox(audienceIcon(audience), 38, look.iconAccent, iconStyle, row);
  icon->setObjectName(QStringLiteral("inboxItemIcon"));
  layout->addWidget(icon, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xs);
  texts->addWidget(new AudienceChip(audience, row), 0, Qt::AlignLeading);
  texts->addWidget(text(item.title(), AppTextStyles::size13.c(AppColors::textPrimary), 2, QStringLiteral("inboxItemTitle"), row));
  if (!item.body().isEmpty())
    texts->addWidget(text(item.body(), AppTextStyles::size12.c(AppColors::textSecondary), 4, QStringLiteral("inboxItemBody"), row));
  layout->addLayout(texts, 1);

  auto* end = new QVBoxLayout;
  end->setSpacing(AppSpacing::xs);
  if (!item.isRead()) end->addWidget(new UnreadDot(row), 0, Qt::AlignHCenter);
  if (when)
    end->addWidget(text(toPersianDigits(relativeTime(*when, clock_.now())), AppTextStyles::size11.c(AppColors::textMuted), 1,
                        QStringLiteral("inboxItemTime"), row),
                   0, Qt::AlignHCenter);
  if (hasTarget) {
    auto* chevron = new AppIconView(endChevron(Qt::RightToLeft), 16, AppColors::textMuted, row);
    chevron->setObjectName(QStringLiteral("inboxItemChevron"));
    end->addWidget(chevron, 0, Qt::AlignHCenter);
  }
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
