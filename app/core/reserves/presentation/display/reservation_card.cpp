#include "app/core/reserves/presentation/display/reservation_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AdaptiveColor companionStatusColor(CompanionStatusKind kind) {
  switch (kind) {
    case CompanionStatusKind::pending:
      return AppColors::warning;
    case CompanionStatusKind::success:
      return AppColors::success;
    case CompanionStatusKind::danger:
      return AppColors::danger;
    case CompanionStatusKind::progress:
      return AppColors::info;
    case CompanionStatusKind::neutral:
      break;
  }
  return AppColors::textSecondary;
}
namespace {

QString cardFa(double value) { return formatPersianNumber(std::round(value), 0); }

// The card's static parts (names, the service box, its icon tile and texts) are items of its
// layout that this one widget paints, in the places their widgets had.
class ReservationCardBody : public QWidget {
 public:
  PaintedTextItem* text(const QString& value, AppTextStyle style, int maxLines) {
    auto* item = new PaintedTextItem(this, value, style, maxLines);
    painted_.append(item);
    return item;
  }
  PaintedBoxItem* box(QSize size, std::function<void(QPainter&, const QRect&)> paint, Qt::Alignment alignment) {
    auto* item = new PaintedBoxItem(this, size, std::move(paint), alignment);
    painted_.append(item);
    return item;
  }
  // A tinted panel under the items of `layout`, painted before them.
  void panel(QLayout* layout, TintedFrameStyle style) { panels_.append({layout, style}); }

 protected:
  bool event(QEvent* event) override { return skipStyleSheetPolish(this, event) || QWidget::event(event); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (const auto& [layout, style] : std::as_const(panels_)) {
      // As a tinted frame paints itself: the stroke inside the box.
      const QRectF box = layout->geometry();
      const qreal r = std::min<qreal>(style.radius, std::min(box.width(), box.height()) / 2.0);
      const qreal inset = style.borderWidth / 2;
      paintRoundedPanel(painter, box.adjusted(inset, inset, -inset, -inset), r, atOpacity(style.fill.resolved(), style.fillOpacity),
                        atOpacity(style.border.resolved(), style.borderOpacity), style.borderWidth);
    }
    for (const PaintedItem* item : std::as_const(painted_)) item->paint(painter);
  }

 private:
  QList<PaintedItem*> painted_;  // owned by the layouts
  QList<std::pair<QLayout*, TintedFrameStyle>> panels_;
};

}  // namespace

ReservationCard::ReservationCard(ReservationCardArgs args, QWidget* parent) : QWidget(parent), initial_(nameInitial(args.title)) {
  setObjectName(QStringLiteral("reservationCard"));
  setLayoutDirection(Qt::RightToLeft);
  auto* content = new ReservationCardBody;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);

  auto* top = new QHBoxLayout;
  top->setSpacing(AppSpacing::md);
  if (args.leading) {
    top->addWidget(args.leading, 0, Qt::AlignTop);
  } else {
    // The avatar: a circle of 48 with a ring in the status colour around the picture or initial.
    top->addWidget(new ReserveRingedImage(args.avatarUrl, 48,
                                          {.initial = nameInitial(args.title), .tint = AppColors::tintFor(args.title), .initialSize = 16},
                                          args.statusColor),
                   0, Qt::AlignTop);
  }
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addItem(content->text(args.title, AppTextStyles::size14.c(AppColors::textPrimary), 1));
  if (!args.subtitle.isEmpty()) names->addItem(content->text(args.subtitle, AppTextStyles::size12.c(AppColors::textMuted), 1));
  top->addLayout(names, 1);
  top->addWidget(new StatusBadge(args.statusLabel, args.statusColor), 0, Qt::AlignTop);
  if (args.trailing) top->addWidget(args.trailing, 0, Qt::AlignTop);
  column->addLayout(top);

  const AdaptiveColor tint = AppColors::tintFor(args.serviceTitle);
  auto* serviceRow = new QHBoxLayout;
  serviceRow->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
  serviceRow->setSpacing(AppSpacing::sm);
  content->panel(serviceRow, TintedFrameStyle{tint, 0.08, tint, 0.25, AppRadius::md});
  serviceRow->addItem(content->box(QSize(36, 36), [tint](QPainter& painter, const QRect& box) { paintAppIconBox(painter, box, AppIcon::tag, tint, AppIconBoxStyle{}); },
                                   Qt::AlignTop));
  auto* serviceTexts = new QVBoxLayout;
  serviceTexts->setSpacing(0);
  serviceTexts->addItem(content->text(args.serviceTitle, AppTextStyles::size13.c(AppColors::textPrimary), 2));
  if (!args.serviceDetail.isEmpty()) serviceTexts->addItem(content->text(args.serviceDetail, AppTextStyles::size12.c(AppColors::textSecondary), 2));
  serviceRow->addLayout(serviceTexts, 1);
  column->addLayout(serviceRow);

  struct Chip {
    AppIcon icon;
    QString text;
    AdaptiveColor color;
  };
  const Chip chips[] = {
      {AppIcon::calendar, args.dateText, AppColors::info},
      {AppIcon::store, args.venueText, AppColors::violet},
      {AppIcon::mapPin, args.placeText, AppColors::success},
      {AppIcon::phone, args.phoneText, AppColors::brand},
      {AppIcon::heart, args.petText, AppColors::pink},
      {AppIcon::user, args.assignee.isEmpty() ? QString() : QStringLiteral("مسئول: ") + args.assignee, AppColors::orange},
  };
  // The chips wrap to further lines at narrow widths rather than squeezing their texts.
  auto* chipRow = new AppFlow(AppSpacing::sm);
  chipRow->setObjectName(QStringLiteral("reservationCardChips"));
  for (const Chip& chip : chips) {
    if (chip.text.trimmed().isEmpty()) continue;
    chips_ << chip.text;
    chipRow->add(AppInfoChip::painted(chip.icon, chip.text, chip.color));
  }
  if (chips_.isEmpty()) {
    delete chipRow;
  } else {
    column->addWidget(chipRow);
  }

  if (args.amount > 0) {
    auto* money = new QHBoxLayout;
    money->setSpacing(AppSpacing::sm);
    money->addWidget(AppMoneyTile::painted(QStringLiteral("مبلغ"), cardFa(args.amount), AppColors::brand, QStringLiteral("تومان")));
    money_ << QStringLiteral("مبلغ");
    if (args.paid) {
      money->addWidget(AppMoneyTile::painted(QStringLiteral("پرداختی"), cardFa(*args.paid), AppColors::success, QStringLiteral("تومان")));
      money_ << QStringLiteral("پرداختی");
    }
    if (args.remaining) {
      remainingColor_ = *args.remaining > 0 ? AppColors::warning : AppColors::textMuted;
      money->addWidget(AppMoneyTile::painted(QStringLiteral("مانده"), cardFa(*args.remaining), *remainingColor_, QStringLiteral("تومان")));
      money_ << QStringLiteral("مانده");
    }
    column->addLayout(money);
  }
  if (args.footer) column->addWidget(args.footer);

  AppCardArgs cardArgs;
  cardArgs.style.padding = QMargins(12, 12, 12, 12);
  cardArgs.borderColor = args.statusColor.withOpacity(0.4);
  cardArgs.tappable = bool(args.onTap);
  card_ = new AppCard(content, cardArgs);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card_);
  if (args.onTap) connect(card_, &AppCard::tapped, this, [f = args.onTap] { f(); });

  // The card's own pieces paint themselves from the theme and hold no stock controls: their
  // polish is taken here. What the caller gave (a leading tile, a menu, a footer) is polished as usual.
  const QWidget* given[] = {args.leading, args.trailing, args.footer};
  const auto isGiven = [&](const QWidget* w) {
    for (; w && w != this; w = w->parentWidget())
      if (std::find(std::begin(given), std::end(given), w) != std::end(given)) return true;
    return false;
  };
  for (QWidget* w : findChildren<QWidget*>())
    if (!isGiven(w)) w->installEventFilter(this);
}

bool ReservationCard::event(QEvent* event) { return skipStyleSheetPolish(this, event) || QWidget::event(event); }

bool ReservationCard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Polish || !watched->isWidgetType()) return false;
  watched->removeEventFilter(this);
  return skipStyleSheetPolish(static_cast<QWidget*>(watched), event);
}

// --- payment section -------------------------------------------------------------------------

QList<std::pair<QString, QString>> reservePaymentRows(const ReservePaymentArgs& a) {
  QList<std::pair<QString, QString>> rows;
  auto add = [&rows](const QString& label, const QString& value) {
    if (!value.trimmed().isEmpty()) rows.append({label, value});
  };
  add(QStringLiteral("قیمت خدمت"), reserveTomanText(a.servicePrice));
  if (a.discount > 0) add(QStringLiteral("تخفیف"), QStringLiteral("− ") + reserveTomanText(a.discount));
  if (a.walletAmount > 0) add(QStringLiteral("برداشت از کیف پول"), reserveTomanText(a.walletAmount));
  add(QStringLiteral("پرداخت آنلاین در بریول"),
      a.paidOnline ? reserveTomanText(a.onlinePaid > 0 ? a.onlinePaid : a.prepaidAmount) : QStringLiteral("هنوز پرداخت نشده"));
  add(QStringLiteral("باقیمانده در محل (دریافت از مشتری)"), reserveTomanText(a.remainingAtVenue));
  if (a.registeredAt) add(QStringLiteral("زمان ثبت رزرو"), formatJalaliDateTime(*a.registeredAt));
  if (a.paidAt) add(QStringLiteral("زمان پرداخت"), formatJalaliDateTime(*a.paidAt));
  if (a.sharesReady) {
    add(QStringLiteral("سهم کل شما از خدمت"), reserveTomanText(a.providerShare));
    add(QStringLiteral("سهم نهایی بریول"), reserveTomanText(a.platformShare));
    add(QStringLiteral("ماندهٔ انتقال از بریول"), reserveTomanText(a.transferRemaining));
    add(QStringLiteral("وضعیت تسویه"), a.settled ? QStringLiteral("تسویه شده") : QStringLiteral("هنوز تسویه نشده"));
  } else {
    add(QStringLiteral("سهم نهایی خدمت"), QStringLiteral("پس از تکمیل محاسبه می\u200cشود"));
  }
  return rows;
}

ReservePaymentSection::ReservePaymentSection(ReservePaymentArgs args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reservePaymentSection"));
  QList<QWidget*> rows;
  for (const auto& [label, value] : reservePaymentRows(args)) rows.append(new ReserveDetailRow(label, value));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new ReserveDetailSection(QStringLiteral("اطلاعات کامل پرداخت"), AppIcon::wallet, rows, nullptr, AppColors::success));
}

// --- customer name ---------------------------------------------------------------------------

CustomerNameText::CustomerNameText(QString name, QString fallback, int size, int maxLines, QWidget* parent)
    : QWidget(parent), fallback_(std::move(fallback)) {
  setObjectName(QStringLiteral("customerNameText"));
  setLayoutDirection(Qt::RightToLeft);
  AppTextStyle style = AppTextStyles::size13.c(AppColors::textPrimary);
  style.pixelSize = size;
  style.weight = QFont::Normal;
  view_ = new AppText(QString(), style, maxLines);
  view_->setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(view_);
  setName(name);
}

void CustomerNameText::setName(const QString& name) {
  const QString clean = normalizeCustomerName(name);
  text_ = clean.isEmpty() ? fallback_ : clean;
  view_->setText(text_);
}

}  // namespace brivel
