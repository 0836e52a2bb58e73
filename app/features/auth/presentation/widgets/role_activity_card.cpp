/*
 * Shows a one-card summary of the account's unread notifications, and the sheet that lists them by
 * panel. The card redraws its two lines whenever the shared inbox view model reports a change; a
 * tap runs open(), which starts the sheet's first load, shows it and waits for the notification
 * the user picked. The sheet keeps its own pages and flags, and a change to them is followed by
 * rebuild(), which draws from those fields. Coroutines here can resume after their widget is gone,
 * so what they need later is copied or checked through a QPointer.
 */
#include "app/features/auth/presentation/widgets/role_activity_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

const QString kTitle = QStringLiteral("امروز چه خبر؟");

// Widgets go through deleteLater because rebuild() can run inside the signal of a chip or button
// that sits in this layout. A nested layout is emptied first and then freed by the delete, being
// its own layout item; a stretch has neither widget nor layout and is just deleted.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    if (item->layout()) clearLayout(item->layout());
    delete item;
  }
}

// The creation date stands in for a missing sent date; with neither, the result is empty and the
// sheet leaves out the date line.
QString dateOf(const BrivelInboxNotification& n) {
  const std::optional<QDateTime> when = n.sentDate() ? n.sentDate() : n.createDate();
  return when ? formatJalali(when->toString(Qt::ISODate)) : QString();
}

}  // namespace

// Route, type, title and body are joined and lowercased, so the Latin words in the rules must stay
// in lower case to match. The label is also the sheet's filter key: visible(), labels() and the
// chips compare it as text.
QString activityPanelLabel(const BrivelInboxNotification& n) {
  const QString text = QStringList{n.route().value_or(QString()), n.type().value_or(QString()), n.title(), n.body()}.join(QLatin1Char(' ')).toLower();
  struct Rule {
    const char* first;
    const char* second;
    const char* label;
  };
  static const Rule rules[] = {{"groomer", "آرایش", "آرایشگاه"}, {"clinic", "کلینیک", "کلینیک"}, {"coach", "مربی", "مربی"},
                               {"pansion", "پانسیون", "پانسیون"}, {"school", "مدرسه", "مدرسه"}};
  // The first match wins, so the order counts: a text with both "clinic" and "coach" goes to the
  // clinic. Words also beat the audience: the route "/coach/5" gives "مربی" even if audienceFor
  // answers companion.
  for (const Rule& r : rules)
    if (text.contains(QString::fromUtf8(r.first)) || text.contains(QString::fromUtf8(r.second))) return QString::fromUtf8(r.label);
  switch (NotificationInboxViewModel::audienceFor(n)) {
    case NotificationAudience::store: return QStringLiteral("فروشگاه");
    case NotificationAudience::companion: return QStringLiteral("رزروها");
    case NotificationAudience::operator_: return QStringLiteral("اپراتور");
    case NotificationAudience::driver: return QStringLiteral("پتولان");
    case NotificationAudience::general: break;
  }
  return QStringLiteral("سایر خبرها");
}

// --- Card ---------------------------------------------------------------------------------------

RoleActivityCard::RoleActivityCard(NotificationInboxViewModel& inbox, HttpClient& client, OpenAction onOpen, QWidget* parent)
    : QWidget(parent), inbox_(inbox), client_(client), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("roleActivityCard"));
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new AppIconBox(AppIcon::sun, 40, AppColors::warning, {}, body), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(AppSpacing::xxs);
  text->addWidget(new AppText(kTitle, AppTextStyles::size14.c(AppColors::textPrimary), 1, body));
  line_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1, body);
  line_->setObjectName(QStringLiteral("roleActivityLine"));
  latest_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textMuted), 1, body);
  latest_->setObjectName(QStringLiteral("roleActivityLatest"));
  text->addWidget(line_);
  text->addWidget(latest_);
  row->addLayout(text, 1);
  row->addWidget(new AppIconView(endChevron(Qt::RightToLeft), 18, AppColors::textMuted, body), 0, Qt::AlignVCenter);
  AppCardArgs args;
  args.tappable = true;
  card_ = new AppCard(body, args, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
  connect(card_, &AppCard::tapped, this, [this] { open(); });
  connect(&inbox_, &NotificationInboxViewModel::changed, this, &RoleActivityCard::refresh);
  refresh();
}

// An unread count is shown even while the inbox is loading, so a refresh doesn't hide it; with
// none unread, loading decides between a waiting text and an invitation.
QString RoleActivityCard::line() const {
  const int unread = inbox_.unreadCount();
  if (unread < 1)
    return inbox_.isLoading() ? QStringLiteral("در حال دریافت خبرهای حساب…") : QStringLiteral("خبرهای رزرو و سفارش\u200cهای خود را ببینید");
  return formatPersianNumber(unread) + QStringLiteral(" خبر بررسی\u200cنشده در پنل\u200cهای شما");
}

// Takes the first unread item in the inbox's own order, without sorting; an empty result makes
// refresh() hide the line.
QString RoleActivityCard::latestLine() const {
  for (const BrivelInboxNotification& n : inbox_.items())
    if (!n.isRead()) return activityPanelLabel(n) + QStringLiteral(" · ") + n.title();
  return {};
}

void RoleActivityCard::refresh() {
  line_->setText(line());
  const QString latest = latestLine();
  latest_->setText(latest);
  latest_->setVisible(!latest.isEmpty());
}

// Covers the whole visit, from showing the sheet to marking the picked notification read, which
// happens after the callback answers true. Without an overlay host it ends before a sheet is
// created.
QCoro::Task<void> RoleActivityCard::open() {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  // The hub may rebuild (and delete this card) while the sheet is open; what the sheet hands
  // back is opened all the same.
  const OpenAction onOpen = onOpen_;
  // Taken before the wait, as inbox_ can't be read through a deleted card. The view model must
  // outlive the sheet, since the sheet's callback and the last line here both use it.
  NotificationInboxViewModel* inbox = &inbox_;
  auto* sheet = new RoleActivitySheet(client_, [inbox] { inbox->refresh(); });
  // Not awaited: it runs up to its first wait, which already puts the progress bar in the list,
  // and goes on while the sheet is shown.
  sheet->load(true);
  SheetArgs args;
  args.heightFraction = 0.85;
  args.maxWidth = 1000;
  const OverlayResult chosen = co_await host->showSheet(sheet, args);
  if (!chosen || !chosen->canConvert<BrivelInboxNotification>()) co_return;
  const BrivelInboxNotification notification = chosen->value<BrivelInboxNotification>();
  const bool opened = onOpen ? co_await onOpen(notification) : false;
  if (opened) inbox->markRead(notification);
}

// --- Sheet --------------------------------------------------------------------------------------

RoleActivitySheet::RoleActivitySheet(HttpClient& client, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), repository_(client), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("roleActivitySheet"));
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
  layout->setSpacing(AppSpacing::sm);
  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->addWidget(new AppText(kTitle, AppTextStyles::size16.c(AppColors::textPrimary), 1, this));
  titles->addWidget(new AppText(QStringLiteral("خبرهای بررسی\u200cنشده، شامل موارد روزهای قبل"), AppTextStyles::size12.c(AppColors::textSecondary), 1, this));
  header->addLayout(titles, 1);
  refresh_ = new AppButton(QString(), AppButtonVariant::tertiary, AppButtonSize::small, this);
  refresh_->setIcon(AppIcon::refresh);
  refresh_->setToolTip(QStringLiteral("تازهسازی خبرها"));
  refresh_->setObjectName(QStringLiteral("activityRefresh"));
  connect(refresh_, &AppButton::pressed, this, [this] { load(true); });
  header->addWidget(refresh_);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن خبرها"), {}, this);
  connect(close, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  header->addWidget(close);
  layout->addLayout(header);
  chips_ = new QWidget(this);
  new QHBoxLayout(chips_);
  chips_->layout()->setContentsMargins(0, 0, 0, 0);
  chips_->layout()->setSpacing(AppSpacing::sm);
  layout->addWidget(chips_);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  list_ = new QVBoxLayout(content);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(AppSpacing::sm);
  scroll->setWidget(content);
  layout->addWidget(scroll, 1);
  // Has to come last: rebuild() uses refresh_, chips_ and list_, which are set in the lines above.
  rebuild();
}

QList<BrivelInboxNotification> RoleActivitySheet::visible() const {
  if (!filter_) return items_;
  QList<BrivelInboxNotification> out;
  for (const BrivelInboxNotification& n : items_)
    if (activityPanelLabel(n) == *filter_) out.append(n);
  return out;
}

// Built from items_ in order of first appearance, not from the filtered list, or picking one chip
// would make the others vanish.
QStringList RoleActivitySheet::labels() const {
  QStringList out;
  for (const BrivelInboxNotification& n : items_)
    if (const QString label = activityPanelLabel(n); !out.contains(label)) out.append(label);
  return out;
}

void RoleActivitySheet::setFilter(std::optional<QString> label) {
  filter_ = std::move(label);
  rebuild();
}

// Fetches page 1 for a reset, else the page after the last one that arrived. A call made while a
// load is running returns at once, so two answers can't mix in items_.
QCoro::Task<void> RoleActivitySheet::load(bool reset) {
  if (loading_) co_return;
  QPointer<RoleActivitySheet> self(this);
  loading_ = true;
  error_.reset();
  rebuild();
  const int page = reset ? 1 : lastPage_ + 1;
  std::optional<BrivelInboxPage> fetched;
  try {
    fetched.emplace(co_await repository_.fetch(kPageSize, page, true));
  } catch (...) {
  }
  if (!self) co_return;
  if (fetched) {
    // Cleared after the answer has come, so a failed refresh keeps the old list.
    if (reset) items_.clear();
    for (const BrivelInboxNotification& n : fetched->items()) {
      if (n.isRead()) continue;
      // Pages can shift on the server between two requests and bring an item again; comparing ids
      // keeps it from being listed twice.
      const bool listed = std::any_of(items_.begin(), items_.end(), [&](const BrivelInboxNotification& m) { return m.id() == n.id(); });
      if (!listed) items_.append(n);
    }
    lastPage_ = page;
    // With 30 per page and a total of 61, page 2 gives 60 < 61, so there is more; page 3 gives 90
    // and there isn't. An empty page ends paging whatever the total says, and the cast keeps the
    // product from overflowing int.
    hasMore_ = !fetched->items().isEmpty() && qint64(lastPage_) * kPageSize < fetched->totalCount();
  } else {
    error_ = QStringLiteral("دریافت خبرها انجام نشد؛ دوباره تلاش کنید.");
  }
  loading_ = false;
  rebuild();
}

// Marks one notification read, then reloads from page 1. reviewing_ holds its id, and further
// calls return until it is reset. The argument is a copy because rebuild() disposes of the button
// whose handler held the original.
QCoro::Task<void> RoleActivitySheet::review(BrivelInboxNotification notification) {
  if (reviewing_) co_return;
  QPointer<RoleActivitySheet> self(this);
  reviewing_ = notification.id();
  rebuild();
  // The sheet may close while the answer is on the way; the inbox is told all the same.
  const std::function<void()> onChanged = onChanged_;
  bool failed = false;
  try {
    co_await repository_.markRead(notification.id());
    if (onChanged) onChanged();
    // load() turns its own fetch failure into error_ instead of throwing, so a failed reload isn't
    // reported as a failed review.
    if (self) co_await self->load(true);
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;
  if (failed) self->error_ = QStringLiteral("ثبت بررسی انجام نشد؛ مورد همچنان در فهرست است.");
  self->reviewing_.reset();
  self->rebuild();
}

void RoleActivitySheet::rebuild() {
  refresh_->setEnabled(!loading_);
  clearLayout(chips_->layout());
  chips_->setVisible(!items_.isEmpty());
  if (!items_.isEmpty()) {
    auto* all = new AppChoiceChip(QStringLiteral("همه"), !filter_, AppColors::brand, {}, chips_);
    connect(all, &AppChoiceChip::tapped, this, [this] { setFilter(std::nullopt); });
    chips_->layout()->addWidget(all);
    for (const QString& label : labels()) {
      auto* chip = new AppChoiceChip(label, filter_ == label, std::nullopt, {}, chips_);
      connect(chip, &AppChoiceChip::tapped, this, [this, label] { setFilter(label); });
      chips_->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(chips_->layout())->addStretch();
  }
  clearLayout(list_);
  if (error_) list_->addWidget(new AppHint(*error_, AppHintTone::warning));
  if (loading_) {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    list_->addWidget(bar);
  }
  const QList<BrivelInboxNotification> shown = visible();
  // An empty list means "nothing left" just after a load without error, hence the two checks
  // before it.
  if (!loading_ && !error_ && shown.isEmpty())
    list_->addWidget(new AppText(filter_ ? QStringLiteral("در این بخش خبر بررسی\u200cنشده\u200cای نیست.") : QStringLiteral("همهٔ خبرهای حساب را بررسی کرده\u200cاید."),
                                 AppTextStyles::size13.c(AppColors::textSecondary), 0));
  for (const BrivelInboxNotification& n : shown) {
    auto* entry = new QWidget;
    auto* column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::xs);
    column->addWidget(new AppText(activityPanelLabel(n), AppTextStyles::size11.c(AppColors::brand), 1, entry));
    column->addWidget(new AppText(n.title(), AppTextStyles::size14.c(AppColors::textPrimary), 2, entry));
    if (!n.body().trimmed().isEmpty()) column->addWidget(new AppText(n.body(), AppTextStyles::size12.c(AppColors::textSecondary), 0, entry));
    if (const QString date = dateOf(n); !date.isEmpty())
      column->addWidget(new AppText(toPersianDigits(date), AppTextStyles::size11.c(AppColors::textMuted), 1, entry));
    auto* buttons = new QHBoxLayout;
    if (n.route() && !n.route()->trimmed().isEmpty()) {
      auto* open = new AppButton(QStringLiteral("مشاهده در پنل"), AppButtonVariant::primary, AppButtonSize::small, entry);
      open->setEnabled(!reviewing_);
      // Closes the sheet with the notification as its result, which open() receives after its
      // wait. The QVariant relies on the metatype declared in the header.
      connect(open, &AppButton::pressed, this, [this, n] { OverlayHost::close(this, QVariant::fromValue(n)); });
      buttons->addWidget(open);
    }
    auto* reviewed = new AppButton(QStringLiteral("بررسی شد"), AppButtonVariant::secondary, AppButtonSize::small, entry);
    // During a review the other buttons are disabled; this one stays enabled to show its loading
    // state, and a second tap ends at the guard in review().
    reviewed->setEnabled(!reviewing_ || reviewing_ == n.id());
    reviewed->setLoading(reviewing_ == n.id());
    connect(reviewed, &AppButton::pressed, this, [this, n] { review(n); });
    buttons->addWidget(reviewed);
    buttons->addStretch();
    column->addLayout(buttons);
    AppCardArgs args;
    args.shadow = false;
    args.style.padding = QMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    list_->addWidget(new AppCard(entry, args));
  }
  if (hasMore_ && !loading_) {
    auto* more = new AppButton(error_ ? QStringLiteral("تلاش دوباره") : QStringLiteral("نمایش خبرهای بیشتر"), AppButtonVariant::secondary,
                               AppButtonSize::medium);
    more->setObjectName(QStringLiteral("activityMore"));
    // lastPage_ is 0 until a page has arrived, so a retry before that is a full reset.
    connect(more, &AppButton::pressed, this, [this] { load(lastPage_ == 0); });
    list_->addWidget(more, 0, Qt::AlignHCenter);
  }
  list_->addStretch();
}

}  // namespace brivel
