/*
 * Builds a small tinted tile with a caption above an amount, either as a widget or as a painted
 * item in a host's layout. Both forms take their frame and column spacing from the same two
 * helpers and join amount and unit through the static amountText, so they stay alike. The widget
 * can also paint its own caption, in which case paintEvent draws it over the frame.
 */
#include "app/core/widgets/app_money_tile.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

TintedFrameStyle moneyTileStyle(AdaptiveColor color) { return TintedFrameStyle{color, 0.08, color, 0.30, AppRadius::sm}; }

template <typename Column>
void setUpMoneyColumn(Column* column) {
  // Shared by the widget and the painted item: a margin changed here moves both.
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  column->setSpacing(AppSpacing::xxs);
}

}  // namespace

AppMoneyTile::AppMoneyTile(QString label, QString amount, AdaptiveColor color, QString unit, bool expand, QWidget* parent)
    : AppMoneyTile(std::move(label), std::move(amount), color, std::move(unit), expand, false, parent) {}

// Made without a parent, so the caller has to place the tile in a layout or give it one.
AppMoneyTile* AppMoneyTile::painted(QString label, QString amount, AdaptiveColor color, QString unit) {
  return new AppMoneyTile(std::move(label), std::move(amount), color, std::move(unit), true, true, nullptr);
}

// Both ways of making the widget end here; paintsCaption alone decides between a caption item and
// a caption widget.
AppMoneyTile::AppMoneyTile(QString label, QString amount, AdaptiveColor color, QString unit, bool expand, bool paintsCaption, QWidget* parent)
    : TintedFrame(moneyTileStyle(color), parent), unit_(std::move(unit)) {
  setObjectName(QStringLiteral("appMoneyTile"));
  QSizePolicy policy(expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Equal stretch makes expanding neighbours share a row evenly: three tiles in 300 px get 100 px
  // each, less the spacing.
  if (expand) policy.setHorizontalStretch(1);
  setSizePolicy(policy);
  auto* column = new QVBoxLayout(this);
  setUpMoneyColumn(column);
  if (paintsCaption) {
    paintedCaption_ = new PaintedTextItem(this, label, AppTextStyles::size11.c(AppColors::textSecondary), 1);
    // The layout owns the item and reserves its room but doesn't draw it; paintEvent does that
    // through the kept pointer.
    column->addItem(paintedCaption_);
  } else {
    auto* caption = new AppText(std::move(label), AppTextStyles::size11.c(AppColors::textSecondary), 1);
    caption->setObjectName(QStringLiteral("moneyTileLabel"));
    column->addWidget(caption);
  }
  // Reads unit_, since the parameter unit was already moved from in the initialiser list.
  amount_ = new AnimatedNumberText(amountText(amount, unit_), AppTextStyles::size12.c(color));
  amount_->setObjectName(QStringLiteral("moneyTileAmount"));
  column->addWidget(amount_);
}

PaintedLayoutItem* moneyTileItem(const QWidget* host, const QString& label, const QString& amount, AdaptiveColor color, const QString& unit,
                                 std::function<qreal()> eased, PaintedCountItem** count) {
  auto* column = new QVBoxLayout;
  setUpMoneyColumn(column);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHorizontalStretch(1);
  const TintedFrameStyle style = moneyTileStyle(color);
  // The style is captured by value because the painter callback outlives this function.
  auto* tile = new PaintedLayoutItem(host, policy, column, [style](QPainter& painter, const QRect& box) { paintTintedFrame(painter, box, style); });
  // Captions and amounts recur on the tiles of a list.
  auto* caption = new PaintedTextItem(host, label, AppTextStyles::size11.c(AppColors::textSecondary), 1);
  caption->setRecurring(true);
  tile->add(caption);
  auto* shown = new PaintedCountItem(host, AppMoneyTile::amountText(amount, unit), AppTextStyles::size12.c(color), std::move(eased));
  shown->setRecurring(true);
  tile->add(shown);
  if (count) *count = shown;
  return tile;
}

QString AppMoneyTile::amountText(const QString& amount, const QString& unit) {
  // "250" with "kg" gives "250 kg"; with an empty unit the amount comes back without a trailing
  // space.
  return unit.isEmpty() ? amount : amount + QLatin1Char(' ') + unit;
}

// Takes the bare amount: the unit given at construction is appended again on each call.
void AppMoneyTile::setAmount(const QString& amount) { amount_->setText(amountText(amount, unit_)); }

QString AppMoneyTile::amountText() const { return amount_->text(); }

// When the first call returns true the event ends there and the frame never sees it.
bool AppMoneyTile::event(QEvent* event) { return skipStyleSheetPolish(this, event) || TintedFrame::event(event); }

void AppMoneyTile::paintEvent(QPaintEvent* event) {
  // The frame goes first, or its fill would cover the caption.
  TintedFrame::paintEvent(event);
  if (!paintedCaption_) return;
  QPainter painter(this);
  paintedCaption_->paint(painter);
}

}  // namespace brivel
