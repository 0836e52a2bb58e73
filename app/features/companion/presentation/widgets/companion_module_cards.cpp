/*
 * Builds the cards and small parts that show companion panel items: packages, team members,
 * comments and plain module items. Pure helpers first turn an item into display values (active
 * state, contact line, price line, rating text); the card builders then lay these out in a body
 * widget and hand it to moduleCardFrame, which wraps it and wires the tap. Nothing here keeps
 * state between calls: a card is a snapshot of its item, and edits, deletes and toggles leave
 * through the callbacks passed in. Object names end in the item's id on the cards and their main
 * controls, so one card can be found among many.
 */
#include "app/features/companion/presentation/widgets/companion_module_cards.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_star_rating.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/companion_reservation_display.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

namespace brivel {
namespace {

constexpr int kModuleCardThumb = 56;

QWidget* moduleCardText(const QString& text, AppTextStyle style, int lines, QWidget* parent) { return new AppText(text, style, lines, parent); }

// A switch at 85 % of its size.
AppSwitch* moduleCardSwitch(bool value, QWidget* parent) {
  // The numbers depend on each other: the 13 knob plus 3 of padding above and below fills the 19
  // track height, so change them together.
  AppSwitchStyle style;
  style.track = QSize(34, 19);
  style.knob = 13;
  style.padding = 3;
  return new AppSwitch(value, style, parent);
}

// Gives the end of a card's bottom row: a spinner while the item is busy, otherwise the switch.
// Replacing the switch, not disabling it, leaves nothing to toggle while a change is under way.
// The name suffix, Busy or Switch, tells which of the two was built.
QWidget* moduleCardTail(bool busy, bool value, const std::function<void(bool)>& onToggle, const QString& name, QWidget* parent) {
  if (busy) {
    auto* spinner = new AppSpinner(20, 2, AppColors::brand, parent);
    spinner->setObjectName(name + QStringLiteral("Busy"));
    return spinner;
  }
  auto* toggle = moduleCardSwitch(value, parent);
  toggle->setObjectName(name + QStringLiteral("Switch"));
  // The callback is copied into the lambda because the reference parameter may be gone by the time
  // the switch moves. With `parent` as context the connection ends with that widget. An empty
  // function is skipped, since calling one throws std::bad_function_call.
  QObject::connect(toggle, &AppSwitch::changed, parent, [onToggle](bool on) {
    if (onToggle) onToggle(on);
  });
  return toggle;
}

AppOverflowMenu* moduleCardMenu(const QString& deleteLabel, const CompanionCardActions& actions, QWidget* parent) {
  return new AppOverflowMenu({AppMenuAction{QStringLiteral("ویرایش"), actions.onEdit}, AppMenuAction{deleteLabel, actions.onDelete, AppColors::danger}}, {},
                             parent);
}

// Wraps a finished body in a card and makes it tappable exactly when `onTap` holds a function. The
// card is created without a parent; the public builders set one afterwards if they were given it.
AppCard* moduleCardFrame(QWidget* body, std::optional<AdaptiveColor> border, const std::function<void()>& onTap) {
  AppCardArgs args;
  args.tappable = bool(onTap);
  args.borderColor = border;
  auto* card = new AppCard(body, args);
  // The lambda keeps its own copy of `onTap`, as callers pass a reference to a parameter that ends
  // when they return. The card is sender and context, so the copy goes away with it.
  if (onTap) QObject::connect(card, &AppCard::tapped, card, [onTap] { onTap(); });
  return card;
}

}  // namespace

// An explicit `active` wins over the status, and the status decides only when `active` is unset.
// So active = false with a success status is inactive, while an unset flag with success is active.
bool companionPackageActive(const CompanionPanelItem& item) { return item.active.value_or(item.statusKind == CompanionStatusKind::success); }

// Prefers the `mobile` field and falls back to the subtitle, both trimmed. The result is empty
// when neither holds a number, and companionTeamContactLine relies on that to leave the part out.
QString companionTeamMobile(const CompanionPanelItem& item) {
  if (!item.mobile.trimmed().isEmpty()) return item.mobile.trimmed();
  // Members carry their mobile as the subtitle, with a stand-in sentence when there is none.
  const QString subtitle = item.subtitle.trimmed();
  return subtitle == QStringLiteral("شماره همراه ثبت نشده") ? QString() : subtitle;
}

// Joins whichever of mobile and email are present, so the separator appears only between two
// parts. With neither, the line is empty and companionTeamCard adds no row for it.
QString companionTeamContactLine(const CompanionPanelItem& item) {
  QStringList parts;
  if (const QString mobile = companionTeamMobile(item); !mobile.isEmpty()) parts.append(mobile);
  if (!item.email.trimmed().isEmpty()) parts.append(item.email.trimmed());
  return parts.join(QStringLiteral(" · "));
}

// std::round takes halves away from zero, so 1250.5 becomes 1251 before it is formatted.
QString companionModuleMoney(double amount) { return formatPersianNumber(std::round(amount), 0); }

QString companionPackagePriceLine(const CompanionPanelItem& item) {
  QString line = QStringLiteral("از ") + companionModuleMoney(item.amount.value_or(0)) + QStringLiteral(" تومان");
  const double prepayment = item.prepayment.value_or(0);
  if (prepayment > 0) line += QStringLiteral(" · پیش\u200cپرداخت ") + companionModuleMoney(prepayment);
  return line;
}

// Rates below 1, negative ones included, read as "no rating" and not as zero out of five.
QString companionRateText(int rate) {
  if (rate < 1) return QStringLiteral("بدون امتیاز");
  return toPersianDigits(QString::number(rate)) + QStringLiteral(" از ۵");
}

QWidget* companionStatusChip(const QString& label, AdaptiveColor color, QWidget* parent) {
  StatusBadgeStyle style;
  style.borderOpacity = 0.0;
  return new StatusBadge(label, color, style, parent);
}

QWidget* companionTeamAvatar(const std::optional<QString>& pictureUrl, const QString& name, int size, QWidget* parent) {
  // An unset URL and an empty one both count as no picture.
  const bool picture = pictureUrl && !pictureUrl->isEmpty();
  ReserveImageFallback fallback;
  fallback.icon = AppIcon::user;
  // The share is 0.4, taken from a 28 icon in the 70 avatar that companionTeamCard asks for. The
  // literals must stay floating point, because 28 / 70 in integers is 0.
  fallback.iconShare = 28.0 / 70.0;
  // With a picture that fails the person icon stands in; without one, the initial.
  if (!picture) {
    fallback.initial = nameInitial(name);
    fallback.tint = AppColors::tintFor(name);
    // Integer division: a 70 avatar gets an initial of size 23.
    fallback.initialSize = size / 3;
  }
  auto* avatar = new ReserveNetworkImage(picture ? pictureUrl : std::nullopt, size, fallback, true, parent);
  avatar->setObjectName(QStringLiteral("companionTeamAvatar"));
  // The property mirrors what the fallback holds: empty when there is a picture, because the icon
  // then stands in and not the initial.
  avatar->setProperty("initial", picture ? QString() : nameInitial(name));
  return avatar;
}

// Unlike companionTeamAvatar, the initial is set up even when there is a picture, so it is also
// the fallback for one that fails to load.
QWidget* companionCommentAvatar(const QString& name, const std::optional<QString>& pictureUrl, int size, QWidget* parent) {
  // Multiplying before dividing keeps the integer result close to 40 %: 42 gives 84 / 5 = 16. The
  // floor of 12 takes over below size 30, where for example 25 would give 10.
  ReserveImageFallback fallback{.initial = nameInitial(name), .tint = AppColors::tintFor(name), .initialSize = std::max(12, size * 2 / 5)};
  auto* avatar = new ReserveNetworkImage(pictureUrl && !pictureUrl->isEmpty() ? pictureUrl : std::nullopt, size, fallback, false, parent);
  avatar->setObjectName(QStringLiteral("companionCommentAvatar"));
  avatar->setProperty("initial", nameInitial(name));
  return avatar;
}

QWidget* companionCommentStars(int rate, bool centered, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("companionCommentStars"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  // This leading stretch balances the trailing one and so centres the row; without it the stars
  // stay at the leading edge.
  if (centered) line->addStretch(1);
  AppStarRatingStyle style;
  style.size = 17;
  style.spacing = 3;
  // The clamp keeps the star widget within its five stars: a rate of -1 draws none, and 7 draws
  // five.
  line->addWidget(new AppStarRating(std::clamp(rate, 0, 5), style, row));
  auto* label = new AppText(companionRateText(rate), AppTextStyles::size12.c(AppColors::textSecondary), 1, row);
  label->setObjectName(QStringLiteral("companionCommentRate"));
  line->addWidget(label);
  line->addStretch(1);
  return row;
}

QWidget* companionCommentReaction(bool like, int count, QWidget* parent) {
  auto* chip = new CompanionTintBox(AppColors::border, 0.0, 1.0, 10, parent);
  chip->setObjectName(like ? QStringLiteral("companionCommentLikes") : QStringLiteral("companionCommentDislikes"));
  chip->contentLayout()->setContentsMargins(8, 3, 8, 3);
  auto* line = new QHBoxLayout;
  line->setSpacing(4);
  line->addWidget(new AppIconView(like ? AppIcon::thumbsUp : AppIcon::thumbsDown, 13, AppColors::textSecondary, chip));
  line->addWidget(new AppText(toPersianDigits(QString::number(count)), AppTextStyles::size11.c(AppColors::textSecondary), 1, chip));
  // The line layout is created without a parent and is taken over by the chip's layout here.
  chip->contentLayout()->addLayout(line);
  return chip;
}

// A reservation comment shows its own status, but only if it has a label; with an empty label it
// falls through to the answered or unanswered badge like other comments. An answer of blanks
// counts as unanswered, the same test companionCommentCard uses for its answer box.
QWidget* companionCommentBadge(const CompanionPanelItem& item, QWidget* parent) {
  if (item.isReserveComment && !item.statusLabel.isEmpty()) return companionStatusChip(item.statusLabel, companionStatusColor(item.statusKind), parent);
  const bool answered = !item.answer.trimmed().isEmpty();
  return companionStatusChip(answered ? QStringLiteral("پاسخ داده شده") : QStringLiteral("بدون پاسخ"), answered ? AppColors::success : AppColors::warning,
                             parent);
}

QWidget* companionPackageCard(const CompanionPanelItem& item, bool busy, CompanionCardActions actions, QWidget* parent) {
  // Worked out once, so that the chip, the switch, the border and the "active" property cannot
  // disagree.
  const bool active = companionPackageActive(item);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  auto* thumb = new ReserveNetworkImage(item.pictureUrl && !item.pictureUrl->isEmpty() ? item.pictureUrl : std::nullopt, kModuleCardThumb,
                                        {.icon = AppIcon::box, .iconShare = 0.45}, false, body);
  top->addWidget(thumb, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(moduleCardText(item.title, AppTextStyles::size14.c(AppColors::textPrimary), 1, body));
  texts->addWidget(moduleCardText(item.detail, AppTextStyles::size12.c(AppColors::textSecondary), 1, body));
  auto* price = new AppText(companionPackagePriceLine(item), AppTextStyles::size12.c(AppColors::brand), 1, body);
  price->setObjectName(QStringLiteral("companionPackagePrice_%1").arg(item.id));
  texts->addWidget(price);
  top->addLayout(texts, 1);
  auto* menu = moduleCardMenu(QStringLiteral("حذف"), actions, body);
  menu->setObjectName(QStringLiteral("companionPackageMenu_%1").arg(item.id));
  top->addWidget(menu, 0, Qt::AlignTop);
  column->addLayout(top);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(companionStatusChip(active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), active ? AppColors::success : AppColors::textSecondary, body));
  bottom->addStretch(1);
  // While busy, the spinner takes the switch's place and the chip beside it goes on showing the
  // state from the item.
  bottom->addWidget(moduleCardTail(busy, active, actions.onToggle, QStringLiteral("companionPackage_%1").arg(item.id), body));
  column->addLayout(bottom);
  // An inactive package gets a faint danger border although its chip uses the secondary text
  // colour; the two colour choices are separate.
  AppCard* card = moduleCardFrame(body, (active ? AppColors::success : AppColors::danger).withOpacity(0.35), actions.onTap);
  card->setObjectName(QStringLiteral("companionPackageCard_%1").arg(item.id));
  card->setProperty("active", active);
  // Without a parent the card is returned unowned, and the caller must place it in a widget or
  // layout, or delete it. The other card builders do the same.
  if (parent) card->setParent(parent);
  return card;
}

QWidget* companionTeamCard(const CompanionPanelItem& item, bool busy, CompanionCardActions actions, QWidget* parent) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(companionTeamAvatar(item.pictureUrl, item.title, 70, body), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(moduleCardText(item.title, AppTextStyles::size14.c(AppColors::textPrimary), 1, body));
  texts->addWidget(moduleCardText(item.detail, AppTextStyles::size12.c(AppColors::textSecondary), 1, body));
  const QString contact = companionTeamContactLine(item);
  if (!contact.isEmpty()) {
    auto* line = new AppText(contact, AppTextStyles::size11.c(AppColors::textMuted), 1, body);
    line->setObjectName(QStringLiteral("companionTeamContact_%1").arg(item.id));
    texts->addWidget(line);
  }
  texts->addStretch(1);
  top->addLayout(texts, 1);
  auto* menu = moduleCardMenu(QStringLiteral("حذف عضو"), actions, body);
  menu->setObjectName(QStringLiteral("companionTeamMenu_%1").arg(item.id));
  top->addWidget(menu, 0, Qt::AlignTop);
  column->addLayout(top);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  // An empty label reads as "unknown", but the colour still follows the status kind.
  bottom->addWidget(companionStatusChip(item.statusLabel.isEmpty() ? QStringLiteral("نامشخص") : item.statusLabel, companionStatusColor(item.statusKind), body));
  bottom->addStretch(1);
  const QString name = QStringLiteral("companionTeam_%1").arg(item.id);
  // An empty `onToggle` is how the caller says that access cannot be set yet, and the card then
  // explains that it can be once the invitation is accepted. Busy is tested first, so a busy
  // member shows the spinner even without a callback.
  if (!busy && !actions.onToggle) {
    auto* later = new AppText(QStringLiteral("پس از پذیرش دعوت قابل تنظیم است"), AppTextStyles::size11.c(AppColors::textMuted), 1, body);
    later->setObjectName(name + QStringLiteral("Later"));
    bottom->addWidget(later);
  } else {
    // An unset flag counts as off here; there is no fallback to the status as in
    // companionPackageActive.
    const bool on = item.active.value_or(false);
    if (!busy)
      bottom->addWidget(new AppText(on ? QStringLiteral("دسترسی فعال") : QStringLiteral("دسترسی غیرفعال"),
                                    AppTextStyles::size12.c(on ? AppColors::success : AppColors::textSecondary), 1, body));
    bottom->addWidget(moduleCardTail(busy, on, actions.onToggle, name, body));
  }
  column->addLayout(bottom);
  AppCard* card = moduleCardFrame(body, std::nullopt, actions.onTap);
  card->setObjectName(QStringLiteral("companionTeamCard_%1").arg(item.id));
  if (parent) card->setParent(parent);
  return card;
}

QWidget* companionCommentCard(const CompanionPanelItem& item, std::function<void()> onTap, QWidget* parent) {
  const bool answered = !item.answer.trimmed().isEmpty();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(companionCommentAvatar(item.title, item.pictureUrl, 42, body), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(moduleCardText(item.title, AppTextStyles::size14.c(AppColors::textPrimary), 1, body));
  // The time of day is dropped before conversion, so formatJalali receives a plain ISO date such
  // as 2024-03-20. A comment without a date, or one that formats to nothing, gets no date row.
  const QString date = item.date ? formatJalali(item.date->date().toString(Qt::ISODate)) : QString();
  if (!date.isEmpty()) texts->addWidget(moduleCardText(date, AppTextStyles::size11.c(AppColors::textMuted), 1, body));
  if (!item.detail.isEmpty()) texts->addWidget(moduleCardText(item.detail, AppTextStyles::size11.c(AppColors::textSecondary), 1, body));
  top->addLayout(texts, 1);
  QWidget* badge = companionCommentBadge(item, body);
  badge->setObjectName(QStringLiteral("companionCommentBadge_%1").arg(item.id));
  top->addWidget(badge, 0, Qt::AlignTop);
  column->addLayout(top);
  column->addWidget(companionCommentStars(item.rating, false, body));
  // For comments the subtitle carries the comment's own text, hence three lines here where the
  // other cards allow one or two.
  column->addWidget(moduleCardText(item.subtitle, AppTextStyles::size13.c(AppColors::textPrimary), 3, body));
  if (answered) {
    auto* box = new CompanionTintBox(AppColors::brand, 0.08, 0.0, 10, body);
    box->setObjectName(QStringLiteral("companionCommentAnswer_%1").arg(item.id));
    box->contentLayout()->setContentsMargins(10, 6, 10, 6);
    box->contentLayout()->addWidget(new AppText(QStringLiteral("پاسخ مرکز: ") + item.answer.trimmed(), AppTextStyles::size12.c(AppColors::brand), 2, box));
    column->addWidget(box);
  }
  auto* reactions = new QHBoxLayout;
  reactions->setSpacing(8);
  reactions->addWidget(companionCommentReaction(true, item.likeCount, body));
  reactions->addWidget(companionCommentReaction(false, item.dislikeCount, body));
  reactions->addStretch(1);
  column->addLayout(reactions);
  AppCard* card = moduleCardFrame(body, std::nullopt, std::move(onTap));
  card->setObjectName(QStringLiteral("companionCommentCard_%1").arg(item.id));
  if (parent) card->setParent(parent);
  return card;
}

QWidget* companionModuleItemCard(const CompanionPanelItem& item, CompanionItemCardArgs args, QWidget* parent) {
  auto* body = new QWidget;
  // The fixed height keeps these cards equal whether or not they have a price or a second subtitle
  // line. After the 12 margins above and below, 88 is left for the content, so a further row needs
  // a larger value.
  body->setFixedHeight(112);
  auto* line = new QHBoxLayout(body);
  line->setContentsMargins(14, 12, 14, 12);
  line->setSpacing(10);
  line->addWidget(new AppIconBox(AppIcon::paw, 38, AppColors::brand, {}, body), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(moduleCardText(item.title, AppTextStyles::size14.c(AppColors::textPrimary), 1, body));
  texts->addWidget(moduleCardText(item.subtitle, AppTextStyles::size12.c(AppColors::textSecondary), 2, body));
  texts->addStretch(1);
  line->addLayout(texts, 1);
  auto* end = new QVBoxLayout;
  end->setSpacing(6);
  // An unset amount and one of zero or less both leave the price out, whereas
  // companionPackagePriceLine writes a zero.
  if (item.amount && *item.amount > 0)
    end->addWidget(moduleCardText(companionModuleMoney(*item.amount) + QStringLiteral(" تومان"), AppTextStyles::size12.c(AppColors::brand), 1, body), 0,
                   Qt::AlignTrailing);
  // An empty label reads as "active" here, not as "unknown" as on the team card.
  end->addWidget(companionStatusChip(item.statusLabel.isEmpty() ? QStringLiteral("فعال") : item.statusLabel, companionStatusColor(item.statusKind), body), 0,
                 Qt::AlignTrailing);
  end->addStretch(1);
  line->addLayout(end);
  // `showMenu` governs the whole menu: when it is false, `showSchedule` and `canDelete` have no
  // effect. Edit is always the first entry, and the other two follow in fixed order if their flags
  // are set.
  if (args.showMenu) {
    QList<AppMenuAction> entries{AppMenuAction{QStringLiteral("ویرایش"), args.onEdit}};
    if (args.showSchedule) entries.append(AppMenuAction{QStringLiteral("زمانبندی هفتگی"), args.onSchedule});
    if (args.canDelete) entries.append(AppMenuAction{QStringLiteral("حذف"), args.onDelete, AppColors::danger});
    AppOverflowMenuStyle style;
    auto* menu = new AppOverflowMenu(entries, style, body);
    menu->setObjectName(QStringLiteral("companionItemMenu_%1").arg(item.id));
    menu->setToolTip(QStringLiteral("مدیریت"));
    line->addWidget(menu, 0, Qt::AlignTop);
  }
  // The empty function makes the card itself untappable, so the menu is its one way to act.
  AppCard* card = moduleCardFrame(body, std::nullopt, {});
  card->setObjectName(QStringLiteral("companionItemCard_%1").arg(item.id));
  if (parent) card->setParent(parent);
  return card;
}

}  // namespace brivel
