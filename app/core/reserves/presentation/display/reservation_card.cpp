#include "app/core/reserves/presentation/display/reservation_card.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/text_measure.h"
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
#include "app/core/widgets/painted_layer.h"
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

// The card's static parts (names, the avatar, the status, the service box, the amounts) are items
// of its layout that this one widget paints, in the places their widgets had; only what takes
// input (the chips' flow aside, the caller's leading tile, menu and footer) stays a widget.
class ReservationCardBody : public QWidget {
 public:
  explicit ReservationCardBody(QWidget* parent) : QWidget(parent), count_(new MotionAnimation(AnimatedNumberText::kDurationMs, this)) {
    connect(count_, &QVariantAnimation::valueChanged, this, &ReservationCardBody::updateCounts);
    connect(count_, &QAbstractAnimation::finished, this, &ReservationCardBody::updateCounts);
  }

  PaintedTextItem* text(const QString& value, AppTextStyle style, int maxLines, bool recurring = false) {
    auto* item = keep(new PaintedTextItem(this, value, style, maxLines));
    item->setRecurring(recurring);
    return item;
  }
  PaintedBoxItem* box(QSize size, std::function<void(QPainter&, const QRect&)> paint, Qt::Alignment alignment) {
    return keep(new PaintedBoxItem(this, size, std::move(paint), alignment));
  }
  // A tinted panel under the items of `layout`, painted before them.
  void panel(QLayout* layout, TintedFrameStyle style) { panels_.append({layout, style, {}}); }

  // The avatar: a circle of `side` with a ring in the status colour around the picture or the initial.
  PaintedBoxItem* avatar(const std::optional<QString>& url, int side, ReserveImageFallback fallback, AdaptiveColor ring) {
    avatarFallback_ = std::move(fallback);
    const QString address = url.value_or(QString()).trimmed();
    if (isReservePictureAddress(address)) {
      if (const QImage* cached = cachedReservePicture(address)) {
        avatarPicture_ = *cached;
      } else {
        QPointer<ReservationCardBody> self(this);
        loadReservePicture(address, this, [self](const QImage& image) {
          // A picture that failed lately comes back as none: nothing to paint again.
          if (!self || (image.isNull() && self->avatarPicture_.isNull())) return;
          self->avatarPicture_ = image;
          if (self->avatar_) self->update(self->avatar_->geometry());
        });
      }
    }
    avatar_ = box(QSize(side, side), [this, ring](QPainter& painter, const QRect& area) { paintAvatar(painter, area, ring); }, Qt::AlignTop);
    return avatar_;
  }

  PaintedBoxItem* badge(const QString& label, AdaptiveColor color) { return keep(statusBadgeItem(this, label, color, Qt::AlignTop)); }

  // A money tile: the caption over the amount, which counts up when the card is first shown.
  PaintedLayoutItem* moneyTile(const QString& label, const QString& amount, AdaptiveColor color) {
    PaintedCountItem* count = nullptr;
    auto* tile = keep(moneyTileItem(this, label, amount, color, QStringLiteral("تومان"), [this] { return eased(); }, &count));
    if (count->counts()) counts_.append(count);
    return tile;
  }

 protected:
  bool event(QEvent* event) override { return skipStyleSheetPolish(this, event) || QWidget::event(event); }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    if (!counts_.isEmpty()) count_->play();
    updateCounts();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (Panel& panel : panels_) {
      // A centre's few services give its cards' panels a few tints at one size: copied over the face.
      const QRect box = panel.layout->geometry();
      const TintedFrameStyle& style = panel.style;
      const QString& key = panel.key.of("panel",
                                        {atOpacity(style.fill.resolved(), style.fillOpacity).rgba(), atOpacity(style.border.resolved(), style.borderOpacity).rgba(),
                                         style.radius, qRound(style.borderWidth * 1000), int(painter.renderHints())},
                                        QFont(), QString());
      // The stroke lies inside the box: nothing reaches past it.
      paintOverKeptGround(painter, QRectF(box), key, [&](QPainter& into) { paintTintedFrame(into, box, style); }, 0);
    }
    for (const PaintedItem* item : std::as_const(painted_)) item->paint(painter);
  }

 private:
  template <typename Item>
  Item* keep(Item* item) {
    painted_.append(item);
    return item;
  }

  // As the counting amounts did: nothing counted before the first show, all of it once the count ends.
  qreal eased() const {
    if (!started_) return 0;
    if (count_->state() == QAbstractAnimation::Stopped) return 1;
    return MotionCurves::standard().valueForProgress(count_->t());
  }

  void updateCounts() {
    for (const PaintedCountItem* count : std::as_const(counts_)) update(count->geometry());
  }

  void paintAvatar(QPainter& painter, const QRect& area, AdaptiveColor ringColor) const {
    const QColor ring = atOpacity(ringColor, 0.7);
    // Initials, tints and statuses recur down a list, and a hover or a count repaints every card's
    // avatar: copied over the same ground. The key names all the drawing reads.
    const ReserveImageFallback& f = avatarFallback_;
    const QString& key = avatarKey_.of("avatar",
                                       {ring.rgba(), avatarPicture_.cacheKey(), f.tint.value_or(AppColors::brand).resolved().rgba(), f.initialSize, int(f.icon),
                                        qRound(f.iconShare * 1000), f.iconColor ? qint64(f.iconColor->resolved().rgba()) : -1,
                                        QColor(AppColors::surfaceRaised).rgba(), atOpacity(AppColors::border, 1.0).rgba(),
                                        int(layoutDirection()) * 1000 + int(painter.renderHints())},
                                       font(), f.initial);
    // The ring and the picture lie inside the area: nothing reaches past it.
    paintOverKeptGround(painter, QRectF(area), key, [&](QPainter& into) { drawAvatar(into, area, ring); }, 0);
  }

  void drawAvatar(QPainter& painter, const QRect& area, const QColor& ring) const {
    // As the ringed picture widget paints itself, with a painter as it starts.
    painter.save();
    painter.setFont(font());
    painter.setLayoutDirection(layoutDirection());
    const QRectF outer(area);
    paintKeptLayer(painter, outer, QStringLiteral("ring %1 %2x%3").arg(ring.rgba()).arg(area.width()).arg(area.height()), [&](QPainter& q) {
      q.setRenderHint(QPainter::Antialiasing);
      q.setPen(QPen(ring, 2));
      q.setBrush(Qt::NoBrush);
      q.drawEllipse(outer.adjusted(1, 1, -1, -1));
    });
    paintReservePicture(painter, QRectF(area.adjusted(3, 3, -3, -3)).adjusted(0.5, 0.5, -0.5, -0.5), avatarPicture_, avatarFallback_, true);
    painter.restore();
  }

  QList<PaintedItem*> painted_;  // owned by the layouts
  struct Panel {
    QLayout* layout;
    TintedFrameStyle style;
    KeptKey key;
  };
  QList<Panel> panels_;
  mutable KeptKey avatarKey_;
  PaintedBoxItem* avatar_ = nullptr;
  ReserveImageFallback avatarFallback_;
  QImage avatarPicture_;
  MotionAnimation* count_;
  QList<PaintedCountItem*> counts_;
  bool started_ = false;
};

}  // namespace

ReservationCard::ReservationCard(ReservationCardArgs args, QWidget* parent) : QWidget(parent), initial_(nameInitial(args.title)) {
  setObjectName(QStringLiteral("reservationCard"));
  setLayoutDirection(Qt::RightToLeft);
  // Built from the top down, each piece made inside its parent: a tree moved under another parent
  // is walked whole to take the style sheet's style again, and each move of a piece walked it anew.
  AppCardArgs cardArgs;
  cardArgs.style.padding = QMargins(12, 12, 12, 12);
  cardArgs.borderColor = args.statusColor.withOpacity(0.4);
  cardArgs.tappable = bool(args.onTap);
  cardArgs.painted = true;
  card_ = new AppCard(nullptr, cardArgs, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card_);
  auto* content = new ReservationCardBody(card_->face());
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);

  auto* top = new QHBoxLayout;
  top->setSpacing(AppSpacing::md);
  if (args.leading) {
    top->addWidget(args.leading, 0, Qt::AlignTop);
  } else {
    // The avatar: a circle of 48 with a ring in the status colour around the picture or initial.
    top->addItem(content->avatar(args.avatarUrl, 48, {.initial = nameInitial(args.title), .tint = AppColors::tintFor(args.title), .initialSize = 16},
                                 args.statusColor));
  }
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addItem(content->text(args.title, AppTextStyles::size14.c(AppColors::textPrimary), 1));
  if (!args.subtitle.isEmpty()) names->addItem(content->text(args.subtitle, AppTextStyles::size12.c(AppColors::textMuted), 1));
  top->addLayout(names, 1);
  top->addItem(content->badge(args.statusLabel, args.statusColor));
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
  // A centre's few services recur on its cards; names seldom do.
  serviceTexts->addItem(content->text(args.serviceTitle, AppTextStyles::size13.c(AppColors::textPrimary), 2, true));
  if (!args.serviceDetail.isEmpty()) serviceTexts->addItem(content->text(args.serviceDetail, AppTextStyles::size12.c(AppColors::textSecondary), 2, true));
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
  auto* chipRow = new AppFlow(AppSpacing::sm, content);
  chipRow->setObjectName(QStringLiteral("reservationCardChips"));
  for (const Chip& chip : chips) {
    if (chip.text.trimmed().isEmpty()) continue;
    chips_ << chip.text;
    chipRow->add(AppInfoChip::painted(chip.icon, chip.text, chip.color, chipRow));
  }
  if (chips_.isEmpty()) {
    delete chipRow;
  } else {
    column->addWidget(chipRow);
  }

  QStringList moneyTold;
  if (args.amount > 0) {
    auto* money = new QHBoxLayout;
    money->setSpacing(AppSpacing::sm);
    const auto tile = [&](const QString& label, double amount, AdaptiveColor color) {
      // Each tile takes an equal share of the row.
      money->addItem(content->moneyTile(label, cardFa(amount), color));
      money->setStretch(money->count() - 1, 1);
      money_ << label;
      moneyTold << label + QLatin1Char(' ') + AppMoneyTile::amountText(cardFa(amount), QStringLiteral("تومان"));
    };
    tile(QStringLiteral("مبلغ"), args.amount, AppColors::brand);
    if (args.paid) tile(QStringLiteral("پرداختی"), *args.paid, AppColors::success);
    if (args.remaining) {
      remainingColor_ = *args.remaining > 0 ? AppColors::warning : AppColors::textMuted;
      tile(QStringLiteral("مانده"), *args.remaining, *remainingColor_);
    }
    column->addLayout(money);
  }
  if (args.footer) column->addWidget(args.footer);

  card_->face()->layout()->addWidget(content);
  // What is painted has no widget of its own to be read out: the card, which takes the focus, says it.
  card_->setAccessibleName(args.title.trimmed().isEmpty() ? args.statusLabel : args.title + QStringLiteral("، ") + args.statusLabel);
  QStringList described{args.subtitle, args.serviceTitle, args.serviceDetail};
  described << chips_ << moneyTold;
  described.removeAll(QString());
  card_->setAccessibleDescription(displayDigits(described.join(QStringLiteral("، "))));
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
